// Event and error reports: fire-and-forget GET requests to the two report endpoints.
// Safe from any thread; never blocks the caller.
#pragma once

#include <string>

#include "platform/HttpRequestKit.h"

class SystemInfo;

enum {
    LOG_EVENT_CREATE = 1,
    LOG_EVENT_DOWNLOAD_START = 2,
    LOG_EVENT_UNZIP_START = 3,
    LOG_EVENT_UNZIP_FINISH = 6,
    LOG_EVENT_GAME_START = 9,
};

class WebLogger {
public:
    // The one instance over SystemInfo::GetInstance(). It lives until the process is gone;
    // at exit, reports still queued or running get up to 3000 ms, later ones are dropped.
    static WebLogger* GetInstance();

    // Reports describing the machine by `info`, which must outlive the object.
    explicit WebLogger(const SystemInfo& info,
                       const platform::HttpRequestKit::Settings& settings = platform::HttpRequestKit::Settings());

    // Each builds the report address, writes it to the log as an INFO line and queues the
    // request. Reports from one thread reach the server in the order they were made.
    void LogEvent(int event);
    void Log(const std::string& message);

private:
    std::string Query(const std::string& endpoint) const;

    const SystemInfo& m_info;
    // Copies of the constants: reports may still be made while the process's globals go.
    const std::string m_strInfoUrl;
    const std::string m_strErrorUrl;
    const std::string m_strDitchName;
    platform::HttpRequestKit m_kit;
};
