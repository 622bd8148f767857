// A stand-in for the main window: while it lives it holds g_progressChannel open and,
// on a thread of its own standing for the UI thread, takes and records every request
// it is woken for, as the main window performs them.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install/ProgressChannel.h"
#include "install/ProgressSink.h"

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
    // performed requests in the order performed, each as Describe() writes it.
    std::vector<std::string> Performed();

    // "UpdateProgress(text1|text2|percent|downloading)", "ShowControls(bar|text|status|percent)",
    // "InitWebBrower" or "SetReady".
    static std::string Describe(const ProgressRequest& request);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nPendingWakes = 0;
    bool m_bStopping = false;
    std::vector<std::string> m_performed;
    std::thread m_uiThread;
};
