// The service's own definitions, and the operations whose work a concern does in a unit
// of its own: those units know nothing of the service, so each operation hands its call on.
#include "install/CGameRemoteConfig.h"

#include "install/download/ArchiveTransfer.h"
#include "install/InstallState.h"
#include "install/config/RemoteConfig.h"
#include "install/resume/ResumeState.h"
#include "install/version/VersionCheck.h"

CGameRemoteConfig* CGameRemoteConfig::GetInstance() {
    // A function-local static: built once, on the first call, even when threads race to make that
    // call.
    static CGameRemoteConfig instance;
    return &instance;
}

std::string CGameRemoteConfig::GetEntryUrl() { return RemoteConfigValue("EntryUrl"); }

std::string CGameRemoteConfig::GetCustomParameters() { return RemoteConfigValue("CustomParameters"); }

// Both conversions hand on to the same function, so they give the same result for the same text.
std::string CGameRemoteConfig::StringToCString(const std::string& text) { return TextBeforeNul(text); }

std::string CGameRemoteConfig::CStringToString(const std::string& text) { return TextBeforeNul(text); }

std::size_t CGameRemoteConfig::OnWriteConfigData(char* data, std::size_t size, std::size_t count, void* userData) {
    return AppendConfigData(data, size, count, userData);
}

void CGameRemoteConfig::CStringToLocalClientVersion(std::string text, LocalClientVersion* version) {
    LogAndParseClientVersion(text, version);
}

// The flag is module-level state rather than a member, as the class holds no data.
int CGameRemoteConfig::IsNoLocalVersion() { return g_noLocalVersion; }

void CGameRemoteConfig::SaveDownloadState() { SaveResumeState(); }

// key names one saved value, as ArchiveTransfer reads "urlSha256" and "validator".
std::string CGameRemoteConfig::ReadDownloadState(std::string key) { return ReadResumeStateValue(key); }

// userData is what the transfer set as CURLOPT_WRITEDATA, its file record, and the cast gives
// OnWrite the char pointer it takes.
std::size_t CGameRemoteConfig::OnWriteFileData(void* data, std::size_t size, std::size_t count, void* userData) {
    return ArchiveTransfer::OnWrite(static_cast<char*>(data), size, count, userData);
}

int CGameRemoteConfig::OnDownloadProgress(void* userData, std::int64_t dlTotal, std::int64_t dlNow,
                                          std::int64_t ulTotal, std::int64_t ulNow) {
    // userData is the transfer's progress record set as CURLOPT_XFERINFODATA. The returned value
    // goes back to libcurl, where a non-zero value aborts the transfer.
    return ArchiveTransfer::OnProgress(userData, dlTotal, dlNow, ulTotal, ulNow);
}
