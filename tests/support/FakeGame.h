// A game stand-in for start tests: "<client>/vk/vk.exe", a shell script that records the
// arguments it got (NUL-separated) and its working folder in that folder.
#pragma once

#include <string>
#include <vector>

class FakeGame {
public:
    // Writes the script under `clientPath`; `extra` is shell appended after recording.
    explicit FakeGame(const std::string& clientPath, const std::string& extra = "");

    const std::string& ExePath() const { return m_exePath; }
    // Waits up to five seconds for the game's record; false when it never started.
    bool WaitForStart() const;
    std::vector<std::string> Arguments() const;
    std::string WorkingFolder() const;

private:
    std::string m_folder;
    std::string m_exePath;
};
