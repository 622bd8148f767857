// A game stand-in for start tests: "<client>/vk/vk.exe", a copy of a small program that
// records, in its working folder, the descriptors it was started with, the arguments it
// got and its working folder.
#pragma once

#include <string>
#include <vector>

class FakeGame {
public:
    // Installs the program under `clientPath`.
    explicit FakeGame(const std::string& clientPath);

    const std::string& ExePath() const { return m_exePath; }
    // The program that a copy was made of: another executable, for swapping in.
    static std::string ProgramPath();
    // Waits up to five seconds for the game's record; false when it never started.
    bool WaitForStart() const;
    std::vector<std::string> Arguments() const;
    std::string WorkingFolder() const;
    // The numbers of the descriptors open when the game started, ascending.
    std::vector<int> Descriptors() const;

private:
    std::string m_folder;
    std::string m_exePath;
};
