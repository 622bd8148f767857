// Starting the game for a logged-in player: "<client>/vk/vk.exe", run in "<client>/vk",
// only when its detached signature verifies with the publisher's key; the file opened
// for the check is the file executed, made executable for its owner first when its
// archive gave it no such right, and the game inherits no descriptor of the launcher but
// standard input, output and error.
#pragma once

#include <string>
#include <vector>

#include "platform/SignatureCheck.h"

// The game's argv: the launcher's own command-line words (its program path when there
// are none), then "--parameters=" with the payload and "--plat_extra=" with the custom
// parameters, each its own entry so no text can add arguments.
std::vector<std::string> BuildGameArguments(const std::vector<std::string>& launcherWords,
                                            const std::string& payload,
                                            const std::string& customParameters);

// One start of the game with the "CustomParameters" of the remote configuration, done in
// steps so that the UI thread that runs it serves its window between them while a large
// executable is hashed.
class GameStart {
public:
    // Reports and logs the start of the game in `clientPath`; the files are opened by the
    // first step.
    GameStart(const std::string& clientPath, const std::vector<std::string>& launcherWords,
              const std::string& payload, const std::string& publisherKeyPem);

    // Does the next bounded piece of the signature check; once the check has its result,
    // starts the game when it passed, reports and logs the outcome ("game start failed"
    // and the reason when the check or the start failed) and answers true. Further steps
    // do nothing.
    bool Step();
    // After the last step: the game's process id, or -1 when it was not started.
    int ProcessId() const { return m_pid; }

private:
    void Finish();

    std::string m_exePath;
    std::string m_workingFolder;
    std::vector<std::string> m_arguments;
    platform::SignatureCheck m_check;
    bool m_finished = false;
    int m_pid = -1;
};
