/*
 * Installs a copy of the recording program as vk.exe in a vk folder under the client path, then
 * reads back the records that program leaves beside it: NUL-terminated arguments, a working-folder
 * line and a list of descriptor numbers. A missing record reads as empty, so WaitForStart should
 * succeed before the readers are used.
 */
#include "support/FakeGame.h"

#include <chrono>
#include <filesystem>
#include <algorithm>
#include <sstream>

#include "testkit/FileBytes.h"
#include "testkit/WaitUntil.h"

FakeGame::FakeGame(const std::string& clientPath)
    : m_folder(clientPath + "/vk"), m_exePath(m_folder + "/vk.exe") {
    std::filesystem::create_directories(m_folder);
    std::filesystem::copy_file(ProgramPath(), m_exePath,
                               std::filesystem::copy_options::overwrite_existing);
    // The default mode replaces the permissions, so the copy ends up with read, write and execute
    // for its owner.
    std::filesystem::permissions(m_exePath, std::filesystem::perms::owner_all);
}

std::string FakeGame::ProgramPath() { return VELKAR_FAKE_GAME; }

bool FakeGame::WaitForStart() const {
    // The cwd record counts as the sign of a start; the wait gives up after thirty seconds.
    return WaitUntil([this] { return std::filesystem::exists(m_folder + "/cwd"); }, std::chrono::seconds(30));
}

std::vector<std::string> FakeGame::Arguments() const {
    const std::string text = ReadFileBytes(m_folder + "/args");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // Each argument ends with a NUL, and text after the last NUL is dropped: "a\0b\0" gives {"a",
    // "b"}.
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        arguments.push_back(text.substr(start, end - start));
    }
    return arguments;
}

std::string FakeGame::WorkingFolder() const {
    std::string folder = ReadFileBytes(m_folder + "/cwd");
    if (!folder.empty() && folder.back() == '\n') {
        folder.pop_back();
    }
    return folder;
}

std::vector<int> FakeGame::Descriptors() const {
    std::istringstream text(ReadFileBytes(m_folder + "/fds"));
    std::vector<int> descriptors;
    for (int fd; text >> fd;) {
        descriptors.push_back(fd);
    }
    // Sorted here, so the order in which the program wrote the numbers does not matter.
    std::sort(descriptors.begin(), descriptors.end());
    return descriptors;
}
