// A stand-in for the main window: while it lives it holds g_progressChannel open and,
// on a thread of its own standing for the UI thread, takes and records every request
// it is woken for, as the main window performs them.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "install/progress/ProgressChannel.h"
#include "install/progress/ProgressSink.h"
#include "support/ProgressRequestPrinter.h"

class RecordingWindow : public IProgressWindow {
public:
    RecordingWindow();
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    bool PostProgressWake() override;

    // A non-null main window for the worker; the sink operations never dereference it.
    ProgressSink* Dialog();
    // Waits until every request posted so far has been performed, then answers all the
    // performed requests in the order performed.
    std::vector<ProgressRequest> Performed();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nPendingWakes = 0;
    bool m_bStopping = false;
    std::vector<ProgressRequest> m_performed;
    std::thread m_uiThread;
};
