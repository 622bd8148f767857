/*
 * Reads the log file, named after the registered context's program, from the log folder,
 * optionally closing the log first so its contents reach the disk.
 */
#include "foundation/LauncherContext.h"
#include "support/LogFile.h"

#include "foundation/Logger.h"
#include "testkit/FileBytes.h"

std::string CloseAndReadLog() {
    Logger::GetInstance()->Close();
    return ReadLogFile();
}

std::string ReadLogFile() {
    return ReadFileBytes(Logger::LogFolder() + "/" + GetLauncherContext().GetAppName() + ".log");
}
