// Ends the archive transfer when the main window closes. The close asks for the stop
// and waits, bounded, until no transfer runs, before it saves the resume state: then no
// byte reaches the archive file after the save, and the saved offset never exceeds what
// the file holds. One per process, never destroyed (the worker may run until exit).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class DownloadStop {
public:
    static DownloadStop& GetInstance();

    // Worker, before a transfer: false when the close came first (no transfer may begin).
    bool BeginTransfer();
    void EndTransfer();
    // Asked for by the transfer's callbacks, from the worker.
    bool StopRequested() const;

    // UI thread: no transfer begins from now on; one running is asked to stop, and
    // awaited up to `timeout`. True when none runs any more.
    bool StopAndWait(std::chrono::milliseconds timeout);

    // A new launcher run in the same process (tests).
    void Reset();

private:
    DownloadStop() = default;

    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bStop = false;
    bool m_bRunning = false;
};
