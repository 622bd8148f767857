/*
 * Sends a numbered marker through the web logger, waits up to thirty seconds for the loopback
 * server to receive it, and returns the requests that arrived before it.
 */
#include "support/ReportMark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "foundation/WebLogger.h"
#include "testkit/LoopbackServer.h"
#include "testkit/WaitUntil.h"

std::vector<std::string> RequestsBeforeReportMark(const LoopbackServer& server) {
    static std::atomic<int> marks{0};
    // The counter keeps marks from successive calls in one process distinct; spaces appear as %20,
    // the form in which the server records them.
    const std::string mark = "test%20mark%20" + std::to_string(++marks);
    WebLogger::GetInstance()->Log("test mark " + std::to_string(marks));
    std::vector<std::string> requests;
    std::vector<std::string>::iterator found;
    const bool arrived = WaitUntil(
        [&] {
            requests = server.Requests();
            found = std::find_if(requests.begin(), requests.end(), [&](const std::string& request) {
                return request.ends_with("&error_msg=" + mark);
            });
            return found != requests.end();
        },
        std::chrono::seconds(30));
    if (!arrived) {
        ADD_FAILURE() << "the test's own report did not arrive";
        return requests;
    }
    // Erasing from the mark onward leaves only the earlier requests; on a timeout, every request
    // received is returned along with a test failure.
    requests.erase(found, requests.end());
    return requests;
}
