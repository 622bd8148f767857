// Figures of the report path: what a caller pays per report, and how fast the kit
// delivers to a server on loopback.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Stopwatch.h"
#include "foundation/SystemInfo.h"
#include "foundation/WebLogger.h"
#include "platform/HttpRequestKit.h"
#include "settings/ServerHostForTests.h"
#include "testkit/LoopbackServer.h"

int main() {
    LoopbackServer server;
    // The count is atomic because the handler increments it on server threads while main polls it.
    std::atomic<int> served{0};
    server.Server().Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", "text/plain");
        ++served;
    });
    const std::string base = server.Start();

    constexpr int kReports = 200;  // within the kit's queue bound, so every report is delivered
    {
        SetServerHostForTests(base);
        WebLogger logger(SystemInfo::GetInstance());
        // The warm-up report is awaited, then served is reset, so opening the log file and the
        // first connection stay out of both timings.
        logger.Log("warm-up: opens the log file");
        while (served < 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        served = 0;
        Stopwatch watch;
        for (int i = 0; i < kReports; ++i) {
            logger.Log("game download start, download url:http://cdn.example/vk_64.zip 下载");
        }
        // This figure is only the time Log takes to return; delivery is timed separately by
        // polling served.
        std::printf("WebLogger::Log, caller cost: %.1f us per report\n", watch.Microseconds() / kReports);
        watch.Restart();
        while (served < kReports) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The interval runs from the end of the logging loop to the last report served: 400000 us
        // over 200 reports prints 2.00 ms.
        std::printf("delivery to loopback: %.2f ms per report (%d reports)\n",
                    watch.Microseconds() / 1000.0 / kReports, kReports);
    }
    {
        // A server that takes connections and never answers keeps the queue full.
        LoopbackServer hanging;
        hanging.Server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response&) {
            // Each request holds its connection for two seconds, so requests stay outstanding
            // while the loop adds more.
            std::this_thread::sleep_for(std::chrono::seconds(2));
        });
        const std::string hangingBase = hanging.Start();
        platform::HttpRequestKit kit;
        Stopwatch watch;
        int accepted = 0;
        for (int i = 0; i < 100000; ++i) {
            // accepted sums AddRequest's results, counting the calls the kit took; the time per
            // call averages taken and refused calls alike.
            accepted += kit.AddRequest(hangingBase + "/r?i=" + std::to_string(i));
        }
        std::printf("HttpRequestKit::AddRequest with a full queue: %.2f us per call, %d of 100000 queued\n",
                    watch.Microseconds() / 100000, accepted);
        watch.Restart();
        // Finish is timed while the server still holds requests, showing how long shutdown waits
        // on them.
        kit.Finish();
        std::printf("HttpRequestKit::Finish with a hanging server: %.0f ms\n", watch.Microseconds() / 1000);
    }
}
