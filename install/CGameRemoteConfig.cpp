// The service's own definitions, and the operations whose work a concern does in a unit
// of its own: those units know nothing of the service, so each operation hands its call on.
#include "install/CGameRemoteConfig.h"

#include "install/ResumeState.h"

CGameRemoteConfig* CGameRemoteConfig::GetInstance() {
    static CGameRemoteConfig instance;
    return &instance;
}

void CGameRemoteConfig::SaveDownloadState() { SaveResumeState(); }

std::string CGameRemoteConfig::ReadDownloadState(std::string key) { return ReadResumeStateValue(key); }
