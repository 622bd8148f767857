#include "support/ReportMark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/WebLogger.h"
#include "testkit/LoopbackServer.h"

std::vector<std::string> RequestsBeforeReportMark(const LoopbackServer& server) {
    static std::atomic<int> marks{0};
    const std::string mark = "test%20mark%20" + std::to_string(++marks);
    WebLogger::GetInstance()->Log("test mark " + std::to_string(marks));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::vector<std::string> requests = server.Requests();
        const auto found = std::find_if(requests.begin(), requests.end(), [&](const std::string& request) {
            return request.ends_with("&error_msg=" + mark);
        });
        if (found != requests.end()) {
            requests.erase(found, requests.end());
            return requests;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the test's own report did not arrive";
            return requests;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
