/*
 * The constructor wipes any earlier tree at root, copies the launcher into games, and overwrites
 * the account folder variables to point under home. The destructor deletes the whole root.
 */
#include "BenchSandbox.h"

#include <cstdlib>

#include "testkit/AccountFolders.h"

namespace fs = std::filesystem;

BenchSandbox::BenchSandbox(const fs::path& root, const std::string& launcher) : m_root(root) {
    fs::remove_all(m_root);
    fs::create_directories(m_root / "games");
    fs::copy_file(launcher, Launcher());
    for (const auto& [name, folder] : MakeAccountFolders((m_root / "home").string())) {
        ::setenv(name.c_str(), folder.c_str(), 1);
    }
}

BenchSandbox::~BenchSandbox() { fs::remove_all(m_root); }

std::string BenchSandbox::Launcher() const { return (m_root / "games/Velkar").string(); }

std::string BenchSandbox::LogFile() const { return (m_root / "home/.local/state/Velkar.log").string(); }
