// Module-level state of the installation service, shared by the worker and the UI
// thread. Never torn down: the worker may run until the process is gone.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "install/version/LocalClientVersion.h"

// The remote configuration; the first occurrence of a key wins.
extern std::map<std::string, std::string>& g_mapRemoteConfig;

// The installed version found at the start of the run, and whether no version file
// could be opened.
extern LocalClientVersion g_localClientVersion;
extern int g_noLocalVersion;

// Download counters, read and written under g_csDownloadCounters only.
extern std::int64_t g_resumeOffset;
extern std::int64_t g_totalSize;
extern std::int64_t g_downloadedSize;
extern std::mutex& g_csDownloadCounters;

// What the bytes in the archive file are a prefix of: the SHA-256 of the address they
// came from and the validator (ETag or Last-Modified) the server gave for them; empty
// when unknown. Under g_csDownloadCounters, like the flag below.
extern std::string& g_strDownloadUrlHash;
extern std::string& g_strDownloadValidator;
// Set once this run's download has settled the resume state; until then a close leaves
// the saved state as it is.
extern bool g_bDownloadStateOwned;

// Whether the last extraction that failed did so for a fault of the archive itself,
// which fetching it again may mend, rather than of the machine. The worker's alone.
extern bool g_bUnzipArchiveAtFault;

// The texts of the last download and extraction progress reports, written by the
// worker's progress steps also while the process exits, so they are never destroyed.
extern std::string& g_szDownloadProgress;
extern std::string& g_szUnzipProgress;
