// A tmpfs mounted on a folder for one test, with options (a size limit, read-only) that
// make the file system refuse what the test needs refused; unmounted when the object
// goes. Mounting needs root (CAP_SYS_ADMIN): where it is refused, the test skips.
#pragma once

#include <string>

class ScratchMount {
public:
    // `options` as mount(8) takes them for tmpfs: "size=1m", "ro".
    ScratchMount(std::string folder, const std::string& options);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    // Empty when mounted, else why it is not.
    const std::string& Refusal() const { return m_refusal; }
    // Mounts anew with other options, keeping the files: "size=64m", "rw". False when refused.
    bool Remount(const std::string& options);

private:
    std::string m_folder;
    std::string m_refusal;
};

// Skips the test when the mount was refused.
#define SKIP_UNLESS_MOUNTED(mount)                                                        \
    if (!(mount).Refusal().empty()) {                                                     \
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << (mount).Refusal(); \
    }
