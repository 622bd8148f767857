/*
 * Defines the service's shared state; each reference-typed global is bound to a heap object that
 * is never deleted, so no destructor runs on it at exit.
 */
#include "install/InstallState.h"

std::map<std::string, std::string>& g_mapRemoteConfig = *new std::map<std::string, std::string>;
LocalClientVersion g_localClientVersion;
int g_noLocalVersion = 0;

std::int64_t g_resumeOffset = 0;
std::int64_t g_totalSize = 0;
std::int64_t g_downloadedSize = 0;
std::mutex& g_csDownloadCounters = *new std::mutex;
std::string& g_strDownloadUrlHash = *new std::string;
std::string& g_strDownloadValidator = *new std::string;
bool g_bDownloadStateOwned = false;
bool g_bUnzipArchiveAtFault = false;

std::string& g_szDownloadProgress = *new std::string;
std::string& g_szUnzipProgress = *new std::string;
