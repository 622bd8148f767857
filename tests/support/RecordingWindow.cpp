#include "support/RecordingWindow.h"

#include <fmt/format.h>

RecordingWindow::RecordingWindow() : m_uiThread([this] { Run(); }) {
    g_progressChannel.Open(this);
}

RecordingWindow::~RecordingWindow() {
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

std::vector<std::string> RecordingWindow::Performed() {
    std::unique_lock lock(m_mutex);
    // A request posted after the last empty Take posts a new wake, so no pending wake
    // means nothing is left in the channel.
    m_changed.wait(lock, [this] { return m_nPendingWakes == 0; });
    return m_performed;
}

std::string RecordingWindow::Describe(const ProgressRequest& request) {
    switch (request.m_nKind) {
    case PROGRESS_UPDATE:
        return fmt::format("UpdateProgress({}|{}|{}|{})", request.m_strText1, request.m_strText2,
                           request.m_nPercent, request.m_bDownloading);
    case PROGRESS_SHOW_CONTROLS:
        return fmt::format("ShowControls({}|{}|{}|{})", request.m_nShowBar, request.m_nShowText,
                           request.m_nShowStatus, request.m_nShowPercent);
    case PROGRESS_INIT_WEB_BROWER:
        return "InitWebBrower";
    case PROGRESS_SET_READY:
        return "SetReady";
    }
    return fmt::format("unknown kind {}", request.m_nKind);
}

void RecordingWindow::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_bStopping || m_nPendingWakes > 0; });
        if (m_bStopping) {
            return;
        }
        lock.unlock();
        std::vector<std::string> performed;
        ProgressRequest request;
        while (g_progressChannel.Take(request)) {
            performed.push_back(Describe(request));
        }
        lock.lock();
        m_performed.insert(m_performed.end(), performed.begin(), performed.end());
        --m_nPendingWakes;
        m_changed.notify_all();
    }
}
