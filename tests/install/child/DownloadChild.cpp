// download_child <install folder> <archive address>: one launcher run's archive download
// in a process of its own, for tests that end it at any point. SIGTERM stands for the
// main window's close: the transfer is stopped and the state saved as the close does,
// then the process ends without flushing anything else. SIGKILL leaves no chance to save. Exit status 0 when
// the archive is complete on disk, 1 when the transfer failed.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "foundation/LauncherContext.h"
#include "install/CGameRemoteConfig.h"
#include "install/download/DownloadStop.h"
#include "support/DownloadRun.h"
#include "support/TestLauncherContext.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    // Blocked before any thread exists, so that only the closer below receives it.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    TestLauncherContext::Get().SettleFolders(argv[1]);
    SetLauncherContext(&TestLauncherContext::Get());
    BeginLauncherRun();
    std::thread([terminate] {
        int signal = 0;
        sigwait(&terminate, &signal);
        DownloadStop::GetInstance().StopAndWait(std::chrono::seconds(3));
        CGameRemoteConfig::GetInstance()->SaveDownloadState();
        std::_Exit(128 + SIGTERM);
    }).detach();

    const DownloadRunResult run = TransferArchive(argv[2]);
    // Stopped by the close, which ends the process itself.
    while (DownloadStop::GetInstance().StopRequested()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    return run.outcome == ArchiveTransfer::TRANSFER_FAILED ? 1 : 0;
}
