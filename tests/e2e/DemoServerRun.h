// The demo server run as a child process on the port the end-to-end launcher is built
// for, serving one archive and one site folder; what it printed is read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "e2e/ChildRun.h"

class DemoServerRun {
public:
    // Starts the server and waits until it accepts connections. `rate`: archive bytes
    // per second, 0 for unthrottled.
    DemoServerRun(const std::string& archive, const std::string& site,
                  const std::string& outputPath, long long rate = 0);

    // The Range header of every archive request so far, in order ("" for a whole archive).
    std::vector<std::string> ArchiveRanges() const;
    // Everything the server printed so far, the reports' lines included.
    std::string Output() const;

private:
    std::string m_outputPath;
    std::unique_ptr<ChildRun> m_process;
};

// True once something accepts connections on the launcher's loopback port.
bool LauncherPortAnswers();
