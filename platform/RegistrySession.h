// Keeps each registry hive's database open on the calling thread while the session
// lasts, so that a run of registry calls opens each hive once instead of once per call.
// Every call is still its own transaction: other processes see each call whole, and no
// call answers differently inside a session. Sessions may nest; the outermost one
// closes the databases.
#pragma once

namespace platform {

class RegistrySession {
public:
    RegistrySession();
    ~RegistrySession();
    RegistrySession(const RegistrySession&) = delete;
    RegistrySession& operator=(const RegistrySession&) = delete;
};

}  // namespace platform
