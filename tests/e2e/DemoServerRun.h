// The demo server run as a child process on the port the end-to-end launcher is built
// for, serving one archive and one site folder; what it printed is read back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testkit/ChildRun.h"

// One line the server printed: "[kind]" and its key=value fields.
struct ServerRecord {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> fields;

    std::optional<std::string> Field(const std::string& key) const;
};

class DemoServerRun {
public:
    // Starts the server and waits until it accepts connections. `rate`: archive bytes
    // per second, 0 for unthrottled.
    DemoServerRun(const std::string& archive, const std::string& site,
                  const std::string& outputPath, long long rate = 0);

    // Every record printed so far, in order; lines that are not records are left out.
    std::vector<ServerRecord> Records() const;
    // The Range header of every archive request so far, in order ("" for a whole archive).
    std::vector<std::string> ArchiveRanges() const;
    // The message of every error report so far, in order.
    std::vector<std::string> ReportMessages() const;
    // Everything the server printed so far, for a failing test's message.
    std::string Output() const;

private:
    std::string m_outputPath;
    std::unique_ptr<ChildRun> m_process;
};

// True once something accepts connections on the launcher's loopback port.
bool LauncherPortAnswers();
