// download_child <install folder> <archive address>: one launcher run's archive download
// in a process of its own, for tests that end it at any point. SIGTERM stands for the
// main window's close: the state is saved as the close saves it and the process ends
// without flushing anything else. SIGKILL leaves no chance to save. Exit status 0 when
// the archive is complete on disk, 1 when the transfer failed.
#include <csignal>
#include <cstdlib>
#include <thread>

#include "app/CWebApp.h"
#include "install/CGameRemoteConfig.h"
#include "support/DownloadRun.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    // Blocked before any thread exists, so that only the closer below receives it.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    std::thread([terminate] {
        int signal = 0;
        sigwait(&terminate, &signal);
        CGameRemoteConfig::GetInstance()->SaveDownloadState();
        std::_Exit(128 + SIGTERM);
    }).detach();

    theApp.SettleFolders(argv[1]);
    BeginLauncherRun();
    const DownloadRunResult run = TransferArchive(argv[2]);
    CGameRemoteConfig::GetInstance()->SaveDownloadState();
    return run.outcome == ArchiveTransfer::TRANSFER_FAILED ? 1 : 0;
}
