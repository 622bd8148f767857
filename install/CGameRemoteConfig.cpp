#include "install/CGameRemoteConfig.h"

CGameRemoteConfig* CGameRemoteConfig::GetInstance() {
    static CGameRemoteConfig instance;
    return &instance;
}
