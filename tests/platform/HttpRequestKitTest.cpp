/*
 * Exercises platform::HttpRequestKit, whose AddRequest queues GET URLs for a sender and returns
 * false when a request is not taken, and whose Finish waits up to a grace period and then refuses
 * further requests. A loopback server records the order in which requests arrive; a server that
 * accepts connections but never answers drives the transfer timeout and the queue bound.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/HttpRequestKit.h"
#include "support/HangingServer.h"
#include "testkit/LoopbackServer.h"

using platform::HttpRequestKit;
using namespace std::chrono_literals;

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(HttpRequestKit, SendsGetRequestsInTheOrderAdded) {
    LoopbackServer server;
    server.Server().Get("/r", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    const std::string base = server.Start();
    HttpRequestKit kit;
    std::vector<std::string> expected;
    // Each of the sixty URLs carries its index, so any reordering by the sender shows in the
    // recorded list.
    for (int i = 0; i < 60; ++i) {
        expected.push_back("/r?i=" + std::to_string(i));
        ASSERT_TRUE(kit.AddRequest(base + expected.back()));
    }
    // Waits up to 60000 ms for all sixty to arrive before comparing.
    ASSERT_TRUE(server.WaitForRequests(expected.size(), 60000));
    EXPECT_EQ(server.Requests(), expected);
}

TEST(HttpRequestKit, FinishDeliversWhatIsQueuedWithinTheGrace) {
    LoopbackServer server;
    server.Server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(50ms);
        res.set_content("ok", "text/plain");
    });
    const std::string base = server.Start();
    HttpRequestKit kit;
    for (int i = 0; i < 5; ++i) {
        kit.AddRequest(base + "/slow?i=" + std::to_string(i));
    }
    // Each request takes 50 ms on the server, so Finish must wait about 250 ms for all five to be
    // served; afterwards the kit refuses new requests.
    kit.Finish();
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_FALSE(kit.AddRequest(base + "/slow?late"));
}

TEST(HttpRequestKit, AHangingServerTimesOutAndTheQueueMovesOn) {
    HangingServer server;
    HttpRequestKit::Settings settings;
    // With 300 ms per transfer the three stuck requests are given up one after another, so the
    // server must accept all three connections; with no timeout the first would hold up the rest.
    settings.transferTimeout = 300ms;
    HttpRequestKit kit(settings);
    for (int i = 0; i < 3; ++i) {
        kit.AddRequest(server.BaseUrl() + "/r?i=" + std::to_string(i));
    }
    EXPECT_TRUE(server.WaitForAccepted(3, 60000)) << server.AcceptedCount();
}

TEST(HttpRequestKit, QueueStaysBoundedAndCallersNeverWait) {
    const struct {
        const char* name;
        std::string base;
    } servers[] = {{"hanging", ""}, {"dead port", HangingServer::ClosedPortBaseUrl()}};
    HangingServer hanging;
    for (const auto& server : servers) {
        HttpRequestKit::Settings settings;
        settings.maxQueued = 4;
        settings.exitGrace = 200ms;
        HttpRequestKit kit(settings);
        const std::string base = server.base.empty() ? hanging.BaseUrl() : server.base;
        const auto start = std::chrono::steady_clock::now();
        int accepted = 0;
        for (int i = 0; i < 5000; ++i) {
            // The bool result counts as 0 or 1.
            accepted += kit.AddRequest(base + "/r?i=" + std::to_string(i));
        }
        // 5000 calls in under five seconds show AddRequest drops requests instead of blocking once
        // the queue is full.
        EXPECT_LT(SecondsSince(start), 5.0) << server.name;
        // The bound, plus at most the sender's running request and what it took meanwhile.
        EXPECT_GE(accepted, 4) << server.name;
        // Only against the hanging server is the upper bound exact, since one request stays stuck;
        // against the closed port requests fail at once and the queue drains, so more are
        // accepted.
        if (server.base.empty()) {
            EXPECT_LE(accepted, 5) << server.name;
        }
        const auto finishing = std::chrono::steady_clock::now();
        // With exitGrace at 200 ms, Finish must give up on stuck and queued requests rather than
        // wait out their timeouts.
        kit.Finish();
        EXPECT_LT(SecondsSince(finishing), 5.0) << server.name;
    }
}
