#include "e2e/DemoServerRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

bool LauncherPortAnswers() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(VELKAR_E2E_PORT);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answers =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return answers;
}

DemoServerRun::DemoServerRun(const std::string& archive, const std::string& site,
                             const std::string& outputPath, long long rate)
    : m_outputPath(outputPath) {
    m_process = std::make_unique<ChildRun>(
        std::vector<std::string>{VELKAR_E2E_DEMO_SERVER, "--archive", archive, "--site", site,
                                 "--port", std::to_string(VELKAR_E2E_PORT), "--rate",
                                 std::to_string(rate)},
        outputPath);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!LauncherPortAnswers()) {
        if (!m_process->Running() || std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("the demo server did not start on port " +
                                     std::to_string(VELKAR_E2E_PORT));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string DemoServerRun::Output() const {
    std::ifstream in(m_outputPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> DemoServerRun::ArchiveRanges() const {
    const std::string prefix = "[download] range=";
    std::istringstream output(Output());
    std::vector<std::string> ranges;
    for (std::string line; std::getline(output, line);) {
        if (line.starts_with(prefix)) {
            ranges.push_back(line.substr(prefix.size()));
        }
    }
    return ranges;
}
