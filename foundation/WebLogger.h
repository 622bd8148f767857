// Event and error reports: fire-and-forget GET requests to the two report endpoints.
// Safe from any thread; never blocks the caller.
#pragma once

#include <string>

enum {
    LOG_EVENT_CREATE = 1,
    LOG_EVENT_DOWNLOAD_START = 2,
    LOG_EVENT_UNZIP_START = 3,
    LOG_EVENT_UNZIP_FINISH = 6,
    LOG_EVENT_GAME_START = 9,
};

class WebLogger {
public:
    static WebLogger* GetInstance();

    void LogEvent(int event);
    void Log(const std::string& message);
};
