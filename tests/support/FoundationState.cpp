/*
 * Puts the platform and foundation layers back to a new process's state, then registers the tests'
 * context again before the log reopens.
 */
#include "foundation/CrashDumpHandler.h"
#include "foundation/LauncherContext.h"
#include "foundation/Logger.h"
#include "settings/ServerHostForTests.h"
#include "support/LauncherState.h"
#include "support/TestLauncherContext.h"

void ResetFoundationState() {
    ResetPlatformState();
    g_strDumpPrefix.clear();
    SetServerHostForTests("");
    TestLauncherContext& context = TestLauncherContext::Get();
    context.Reset();
    SetLauncherContext(&context);
    // Reopened last, so the new log follows the context registered just above.
    Logger::GetInstance()->Reopen();
}
