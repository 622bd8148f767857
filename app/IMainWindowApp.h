// What the main window asks of the application object that runs it: the end of its run
// by the close command, the update worker's start, the note of its destruction, the page
// bridge, and what its web page layer needs of the launcher's start.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/CImpIDispatch.h"

class IMainWindowApp {
public:
    // Ends the main window's run through the hook the window registered while it runs.
    virtual void Quit() = 0;
    virtual void SetQuitHook(std::function<void()> hook) = 0;
    // Starts the update worker, reporting to the application's main window.
    virtual void StartRemoteConfigThread() = 0;
    virtual void OnWndDestroy() = 0;
    // A call of window.external that the page may make: handed to the application's page
    // bridge object with its main window; dropped while there is no bridge object.
    virtual void InvokeExternal(const std::vector<BridgeArgument>& arguments) = 0;
    // The client folder and the launcher's own command line (program word first), both
    // settled before any window exists.
    virtual std::string GetClientPath() const = 0;
    virtual std::vector<std::string> GetCommandLineWords() const = 0;

protected:
    ~IMainWindowApp() = default;
};
