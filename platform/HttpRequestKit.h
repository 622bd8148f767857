// Fire-and-forget GET requests (stands for the WinINet request kit): a bounded FIFO queue
// worked by one sender thread over libcurl. Requests go out one at a time in the order
// they were added; nothing of a response is read or reported.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class HttpRequestKit {
public:
    struct Settings {
        std::chrono::milliseconds connectTimeout{5000};
        std::chrono::milliseconds transferTimeout{10000};  // a whole request, connection included
        std::size_t maxQueued = 256;                        // waiting requests, the running one aside
        std::chrono::milliseconds exitGrace{3000};
    };

    HttpRequestKit();
    explicit HttpRequestKit(const Settings& settings);
    // Finishes as Finish() does.
    ~HttpRequestKit();
    HttpRequestKit(const HttpRequestKit&) = delete;
    HttpRequestKit& operator=(const HttpRequestKit&) = delete;

    // Queues a GET of `url` and returns at once, from any thread. False when the request
    // is dropped: the queue is full (the newest request gives way) or the kit is finished.
    bool AddRequest(const std::string& url);

    // Takes no more requests and gives those queued or running up to the exit grace, then
    // abandons the rest. Returns within the grace and a short moment more, whatever the
    // server does. Later calls do nothing.
    void Finish();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_sender;
};

}  // namespace platform
