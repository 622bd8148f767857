// The worker's first step: the counters of an earlier run's download.
#include <cstdlib>
#include <mutex>

#include "install/CGameRemoteConfig.h"
#include "install/InstallState.h"
#include "install/UpdateSteps.h"

void LoadResumeState() {
    CGameRemoteConfig& service = *CGameRemoteConfig::GetInstance();
    const std::int64_t offset = std::strtoll(service.ReadDownloadState("offset").c_str(), nullptr, 10);
    const std::int64_t total = std::strtoll(service.ReadDownloadState("totalSize").c_str(), nullptr, 10);
    std::lock_guard lock(g_csDownloadCounters);
    g_resumeOffset = offset;
    g_totalSize = total;
}
