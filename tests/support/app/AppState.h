// The application layer's process-wide state put back as a fresh process has it, with
// that of the layers below: the application object's folders, hooks, command line and
// removal delay, and the application object registered as the launcher context, as the
// launcher has it.
#pragma once

void ResetAppState();
