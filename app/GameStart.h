// Starting the game for a logged-in player: "<client>/vk/vk.exe", run in "<client>/vk",
// only when its detached signature verifies with the publisher's key; the file opened
// for the check is the file executed, and the game inherits no descriptor of the
// launcher but standard input, output and error.
#pragma once

#include <string>
#include <vector>

// The game's argv: the launcher's own command-line words (its program path when there
// are none), then "--parameters=" with the payload and "--plat_extra=" with the custom
// parameters, each its own entry so no text can add arguments.
std::vector<std::string> BuildGameArguments(const std::vector<std::string>& launcherWords,
                                            const std::string& payload,
                                            const std::string& customParameters);

// Reports, logs, checks the signature against `publisherKeyPem` and starts the game with
// the "CustomParameters" of the remote configuration. Answers the game's process id, or
// -1 when the check or the start failed (reported as "game start failed").
int StartGame(const std::vector<std::string>& launcherWords, const std::string& payload,
              const std::string& publisherKeyPem);
