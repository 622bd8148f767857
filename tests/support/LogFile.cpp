#include "support/LogFile.h"

#include <fstream>
#include <sstream>

#include "app/CWebApp.h"
#include "foundation/Logger.h"

std::string CloseAndReadLog() {
    Logger::GetInstance()->Close();
    return ReadLogFile();
}

std::string ReadLogFile() {
    std::ifstream in(Logger::LogFolder() + "/" + theApp.GetAppName() + ".log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
