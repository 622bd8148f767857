// One launcher run's archive download as the update worker drives it, without the
// configuration fetch and the install steps: the resume state loaded at the worker's
// start, then what OnDownLoad does between opening "vk.zip" and handing it on.
// CGameRemoteConfig::SaveDownloadState stands for the main window's close.
#pragma once

#include <curl/curl.h>

#include <string>

#include "install/download/ArchiveTransfer.h"

struct DownloadRunResult {
    ArchiveTransfer::Outcome outcome = ArchiveTransfer::TRANSFER_FAILED;
    CURLcode result = CURLE_OK;
    long status = 0;
};

// The state of a fresh process: counters and identity cleared, then "offset" and
// "totalSize" loaded from the resume state file as the worker does.
void BeginLauncherRun();

// Opens "<install folder>/vk.zip" and transfers the archive from `url` into it.
DownloadRunResult TransferArchive(const std::string& url,
                                  long stallSeconds = ArchiveTransfer::kStallSeconds);
