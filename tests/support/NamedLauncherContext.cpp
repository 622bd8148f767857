/*
 * Registers itself as the launcher context while it lives and registers the previous one again
 * when destroyed, so nested instances must end in reverse order.
 */
#include "support/NamedLauncherContext.h"

NamedLauncherContext::NamedLauncherContext(std::string appName)
    : m_strAppName(std::move(appName)), m_pPrevious(&GetLauncherContext()) {
    SetLauncherContext(this);
}

NamedLauncherContext::~NamedLauncherContext() { SetLauncherContext(m_pPrevious); }
