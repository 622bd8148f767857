/*
 * Keeps one stop flag and one running flag under a single mutex. BeginTransfer and EndTransfer
 * bracket each transfer on the worker, and StopAndWait sets the stop flag, then waits for the
 * running flag to clear.
 */
#include "install/download/DownloadStop.h"

DownloadStop& DownloadStop::GetInstance() {
    // Allocated and never deleted, so a worker still running at exit never meets a destroyed
    // object.
    static DownloadStop* instance = new DownloadStop;
    return *instance;
}

bool DownloadStop::BeginTransfer() {
    std::lock_guard lock(m_mutex);
    m_bRunning = !m_bStop;
    return m_bRunning;
}

void DownloadStop::EndTransfer() {
    {
        std::lock_guard lock(m_mutex);
        m_bRunning = false;
    }
    m_ended.notify_all();
}

bool DownloadStop::StopRequested() const {
    std::lock_guard lock(m_mutex);
    return m_bStop;
}

bool DownloadStop::StopAndWait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_bStop = true;
    // The predicate is rechecked on every wakeup; the call gives false when a transfer still runs
    // at the timeout.
    return m_ended.wait_for(lock, timeout, [this] { return !m_bRunning; });
}

void DownloadStop::Reset() {
    std::lock_guard lock(m_mutex);
    m_bStop = false;
}
