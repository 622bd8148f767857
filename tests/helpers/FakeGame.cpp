// The game stand-in that tests install as "<client>/vk/vk.exe": records, in its working
// folder, the descriptors it was started with ("fds", one number a line), its arguments
// after the first ("args", each ended by a NUL) and last its working folder ("cwd").
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Written under a temporary name and renamed, so a reader sees all of it or nothing.
void Record(const std::string& name, const std::string& text) {
    const std::string temporary = name + ".tmp";
    std::ofstream(temporary, std::ios::binary) << text;
    std::rename(temporary.c_str(), name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // First, before this program opens anything of its own.
    std::string descriptors;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const std::string own = std::to_string(::dirfd(folder));
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != own) {
                descriptors += name + "\n";
            }
        }
        ::closedir(folder);
    }
    Record("fds", descriptors);

    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        arguments += argv[i];
        arguments += '\0';
    }
    Record("args", arguments);

    char folder[4096];
    if (!::getcwd(folder, sizeof folder)) {
        return EXIT_FAILURE;
    }
    Record("cwd", std::string(folder) + "\n");
    return EXIT_SUCCESS;
}
