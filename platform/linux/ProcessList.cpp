#include "platform/ProcessList.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/FileText.h"

namespace platform {

namespace {

// The file the process runs; where the link may not be read (another user's process)
// the kernel's command name, which is that file's name cut to 15 bytes.
std::string ExeFileName(const std::string& procFolder) {
    // One readlink call: the link reports no size to allocate for.
    char link[PATH_MAX];
    const ssize_t length = ::readlink((procFolder + "/exe").c_str(), link, sizeof(link));
    if (length > 0 && static_cast<std::size_t>(length) < sizeof(link)) {
        std::string target(link, static_cast<std::size_t>(length));
        constexpr std::string_view kDeleted = " (deleted)";
        if (target.ends_with(kDeleted)) {
            target.resize(target.size() - kDeleted.size());
        }
        return std::filesystem::path(target).filename().string();
    }
    std::istringstream comm(ReadFileText(procFolder + "/comm").value_or(""));
    std::string name;
    std::getline(comm, name);
    return name;
}

// A process that has ended but was not yet reaped by its parent runs nothing; where no
// init process reaps orphans, such a game would otherwise count as running for good.
bool HasEnded(const std::string& procFolder) {
    std::istringstream stat(ReadFileText(procFolder + "/stat").value_or(""));
    std::string line;
    std::getline(stat, line);
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() &&
           (line[nameEnd + 2] == 'Z' || line[nameEnd + 2] == 'X');
}

}  // namespace

bool ProcessList::Snapshot(std::vector<ProcessEntry>* processes) const {
    processes->clear();
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return false;
    }
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) {
                return std::isdigit(c);
            })) {
            continue;
        }
        const std::string folder = "/proc/" + name;
        std::string exeFile = ExeFileName(folder);
        if (exeFile.empty() || (!m_onlyExeFile.empty() && exeFile != m_onlyExeFile)) {
            continue;
        }
        if (!HasEnded(folder)) {
            processes->push_back(
                {static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)), std::move(exeFile)});
        }
    }
    ::closedir(proc);
    return true;
}

}  // namespace platform
