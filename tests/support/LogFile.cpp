#include "support/LogFile.h"

#include "app/CWebApp.h"
#include "foundation/Logger.h"
#include "testkit/FileBytes.h"

std::string CloseAndReadLog() {
    Logger::GetInstance()->Close();
    return ReadLogFile();
}

std::string ReadLogFile() {
    return ReadFileBytes(Logger::LogFolder() + "/" + theApp.GetAppName() + ".log");
}
