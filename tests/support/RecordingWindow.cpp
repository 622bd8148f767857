/*
 * Stands in for the UI thread. Each wake raises a pending count; the thread drains the channel
 * outside the lock, appends what it took and lowers the count. Performed waits for the count to
 * reach zero, so it returns only after every wake posted so far has been handled.
 */
#include "support/RecordingWindow.h"

// m_uiThread is the last member, so the mutex, condition variable and counters exist before Run
// starts.
RecordingWindow::RecordingWindow() : m_uiThread([this] { Run(); }) {
    g_progressChannel.Open(this);
}

RecordingWindow::~RecordingWindow() {
    // The channel is closed before stopping, so no further wakes arrive while the thread winds
    // down.
    g_progressChannel.Close();
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_changed.notify_all();
    m_uiThread.join();
}

bool RecordingWindow::PostProgressWake() {
    {
        std::lock_guard lock(m_mutex);
        ++m_nPendingWakes;
    }
    m_changed.notify_all();
    return true;
}

ProgressSink* RecordingWindow::Dialog() {
    static ProgressSink sink;
    return &sink;
}

std::vector<ProgressRequest> RecordingWindow::Performed() {
    std::unique_lock lock(m_mutex);
    // A request posted after the last empty Take posts a new wake, so no pending wake
    // means nothing is left in the channel.
    m_changed.wait(lock, [this] { return m_nPendingWakes == 0; });
    return m_performed;
}

void RecordingWindow::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStopping || m_nPendingWakes > 0; });
        if (m_bStopping) {
            return;
        }
        // The lock is released while draining, so PostProgressWake on the posting thread can still
        // take it meanwhile.
        lock.unlock();
        std::vector<ProgressRequest> performed;
        ProgressRequest request;
        while (g_progressChannel.Take(request)) {
            performed.push_back(std::move(request));
        }
        lock.lock();
        m_performed.insert(m_performed.end(), std::make_move_iterator(performed.begin()),
                           std::make_move_iterator(performed.end()));
        // One wake is consumed per drain; a drain that takes requests from several wakes leaves
        // the later drains empty.
        --m_nPendingWakes;
        m_changed.notify_all();
    }
}
