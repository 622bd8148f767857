// Any bytes as the downloaded archive: the extraction ends without a crash and writes
// nothing outside the client folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "install/extraction/ExtractionRun.h"
#include "install/extraction/CentralDirectory.h"
#include "platform/FileDescriptor.h"
#include "testkit/TempDir.h"

namespace fs = std::filesystem;

namespace {

// One folder for the whole session, removed at its end: the archive, the client folder
// and the log.
class Session {
public:
    Session() { ::setenv("XDG_STATE_HOME", (Root() + "/state").c_str(), 1); }

    const std::string& Root() const { return m_folder.Path(); }

private:
    TempDir m_folder{"velkar-fuzz"};
};

const std::string& Root() {
    static const Session session;
    return session.Root();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string archivePath = Root() + "/game.zip";
    const std::string client = Root() + "/client";
    std::ofstream(archivePath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    fs::create_directories(client);

    const platform::FileDescriptor archive(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (const std::optional<CentralDirectory> directory = CentralDirectory::Open(archive.Get())) {
        ExtractionRun(*directory, archivePath, client).Run();
    }

    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(Root())) {
        found.insert(entry.path().filename().string());
    }
    found.erase("state");
    if (found != std::set<std::string>{"client", "game.zip"}) {
        std::abort();
    }
    fs::remove_all(client);
    return 0;
}
