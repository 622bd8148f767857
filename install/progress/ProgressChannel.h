// The hand-off from the update worker to the main window: a process-wide queue of
// recorded sink calls, performed on the UI thread oldest first. At most one wake-up
// is outstanding however many requests are queued.
#pragma once

#include <deque>
#include <mutex>

#include "install/progress/ProgressRequest.h"

// What the channel needs of the main window: a wake-up that runs its request handler
// later on the UI thread. Answers false when the wake-up could not be posted.
class IProgressWindow {
public:
    virtual bool PostProgressWake() = 0;

protected:
    ~IProgressWindow() = default;
};

class ProgressChannel {
public:
    void Open(IProgressWindow* window);
    void Close();
    void Post(ProgressRequest request);
    bool Take(ProgressRequest& request);

private:
    std::mutex m_cs;
    IProgressWindow* m_hWnd = nullptr;
    std::deque<ProgressRequest> m_queue;
    bool m_bWakePosted = false;
};

// Never destroyed: the worker may post until the process is gone.
extern ProgressChannel& g_progressChannel;
