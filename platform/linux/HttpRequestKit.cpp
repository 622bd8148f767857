#include "platform/HttpRequestKit.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/CurlHandles.h"
#include "platform/CurlSetup.h"

namespace platform {

namespace {

// How long an abandoned sender may take to leave its transfer before it is left behind:
// woken from its poll it leaves at once, and the exit must not outlast the grace by much.
constexpr std::chrono::milliseconds kAbandonWait{100};
constexpr const char* kUserAgent = "HttpRequestKit/1.0";

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

// Shared by the kit and its sender thread, so a sender left behind at exit still owns it.
struct HttpRequestKit::State {
    explicit State(const Settings& kitSettings) : settings(kitSettings) {
        // curl_multi_init, unlike curl_easy_init, does not set the library up by itself.
        static std::once_flag curlReady;
        std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi.reset(curl_multi_init());
    }

    void Run();
    void Send(const std::string& url);

    const Settings settings;
    CurlMulti multi;
    std::mutex mutex;
    std::condition_variable wake;      // a request was queued, or the kit is finishing
    std::condition_variable exitedCv;  // the sender has left Run
    std::deque<std::string> queue;
    bool finishing = false;
    bool exited = false;
    std::atomic<bool> abandon{false};
};

void HttpRequestKit::State::Run() {
    for (;;) {
        std::string url;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return abandon || finishing || !queue.empty(); });
            if (abandon || queue.empty()) {
                break;
            }
            url = std::move(queue.front());
            queue.pop_front();
        }
        Send(url);
    }
    std::lock_guard lock(mutex);
    exited = true;
    exitedCv.notify_all();
}

void HttpRequestKit::State::Send(const std::string& url) {
    const CurlEasy handle(curl_easy_init());
    if (!handle || !multi) {
        return;
    }
    CURL* easy = handle.get();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    SetUpCurlHandle(easy);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    // An abandoned request must not wait for a name lookup still running.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.transferTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_multi_add_handle(multi.get(), easy);
    int running = 1;
    while (running && !abandon) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            break;
        }
        if (running) {
            curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    curl_multi_remove_handle(multi.get(), easy);
}

HttpRequestKit::HttpRequestKit() : HttpRequestKit(Settings()) {}

HttpRequestKit::HttpRequestKit(const Settings& settings)
    : m_state(std::make_shared<State>(settings)), m_sender([state = m_state] { state->Run(); }) {}

HttpRequestKit::~HttpRequestKit() { Finish(); }

bool HttpRequestKit::AddRequest(const std::string& url) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->finishing || m_state->queue.size() >= m_state->settings.maxQueued) {
            return false;
        }
        m_state->queue.push_back(url);
    }
    m_state->wake.notify_one();
    return true;
}

void HttpRequestKit::Finish() {
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    if (state.finishing) {
        return;
    }
    state.finishing = true;
    state.wake.notify_all();
    const auto exited = [&state] { return state.exited; };
    if (!state.exitedCv.wait_for(lock, state.settings.exitGrace, exited)) {
        state.abandon = true;
        state.queue.clear();
        state.wake.notify_all();
        curl_multi_wakeup(state.multi.get());
        state.exitedCv.wait_for(lock, kAbandonWait, exited);
    }
    const bool senderGone = state.exited;
    lock.unlock();
    if (senderGone) {
        m_sender.join();
    } else {
        m_sender.detach();
    }
}

}  // namespace platform
