/*
 * Keeps the registered launcher context in an atomic pointer and answers it to readers. When none
 * is registered, it falls back to a context built from the program's own path.
 */
#include "foundation/LauncherContext.h"

#include <atomic>
#include <filesystem>

#include "platform/ProgramPath.h"

namespace {

class ProgramOnlyContext final : public ILauncherContext {
public:
    // The name is the program file's stem, so /opt/x/launcher.bin gives launcher.
    ProgramOnlyContext()
        : m_strAppName(std::filesystem::path(platform::GetProgramPath()).stem().string()) {}
    const char* GetAppName() const override { return m_strAppName.c_str(); }
    std::string GetInstallPath() const override { return {}; }
    std::string GetClientPath() const override { return {}; }

private:
    std::string m_strAppName;
};

// Constant-initialised, so a context registered during static initialisation stays.
std::atomic<const ILauncherContext*> g_pContext{nullptr};

}  // namespace

void SetLauncherContext(const ILauncherContext* context) { g_pContext = context; }

void UnsetLauncherContext(const ILauncherContext* context) {
    // compare_exchange clears the slot only if it still holds `context`; on a mismatch it only
    // rewrites the local copy.
    g_pContext.compare_exchange_strong(context, nullptr);
}

const ILauncherContext& GetLauncherContext() {
    if (const ILauncherContext* context = g_pContext) {
        return *context;
    }
    // Never destroyed: the worker may log until the process is gone.
    static const ProgramOnlyContext& fallback = *new ProgramOnlyContext;
    return fallback;
}
