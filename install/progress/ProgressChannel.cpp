/*
 * Keeps the queued requests under one mutex. Post adds a request and posts a wake only when none
 * is outstanding. Take hands the requests out oldest first and clears the wake mark once the queue
 * is empty.
 */
#include "install/progress/ProgressChannel.h"

// The channel is allocated and never freed, so no destructor runs at exit.
ProgressChannel& g_progressChannel = *new ProgressChannel;

void ProgressChannel::Open(IProgressWindow* window) {
    std::lock_guard lock(m_cs);
    m_hWnd = window;
}

void ProgressChannel::Close() {
    std::lock_guard lock(m_cs);
    m_hWnd = nullptr;
    // Queued requests are dropped, and Post ignores new ones until Open gives a window again.
    m_queue.clear();
    m_bWakePosted = false;
}

void ProgressChannel::Post(ProgressRequest request) {
    std::lock_guard lock(m_cs);
    if (!m_hWnd) {
        return;
    }
    m_queue.push_back(std::move(request));
    // Posting under the lock keeps Close from falling between the test and the post.
    if (!m_bWakePosted && m_hWnd->PostProgressWake()) {
        m_bWakePosted = true;
    }
}

bool ProgressChannel::Take(ProgressRequest& request) {
    std::lock_guard lock(m_cs);
    if (m_queue.empty()) {
        // Once the queue is found empty, the next Post wakes the window again. A failed wake
        // leaves the mark clear, so a later Post retries.
        m_bWakePosted = false;
        return false;
    }
    request = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}
