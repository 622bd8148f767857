// A fresh account and launcher folder for one launcher run of a benchmark: HOME and the
// XDG folders point into it, and the launcher is copied into its "games" folder, so its
// install folder, log and registry start empty. Removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

class BenchSandbox {
public:
    // Sets the process's environment, which the launchers it starts inherit.
    BenchSandbox(const std::filesystem::path& root, const std::string& launcher);
    ~BenchSandbox();
    BenchSandbox(const BenchSandbox&) = delete;
    BenchSandbox& operator=(const BenchSandbox&) = delete;

    std::string Launcher() const;
    // Where the launcher writes its log.
    std::string LogFile() const;

private:
    std::filesystem::path m_root;
};
