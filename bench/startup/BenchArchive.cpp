#include "BenchArchive.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "testkit/FileBytes.h"
#include "testkit/RandomBytes.h"
#include "testkit/ZipWriter.h"

extern char** environ;

namespace {

bool Sign(const std::string& game, const std::string& key, const std::string& signature) {
    const char* argv[] = {"openssl", "dgst", "-sha256", "-sign", key.c_str(), "-out",
                          signature.c_str(), game.c_str(), nullptr};
    pid_t pid = 0;
    int status = 0;
    return ::posix_spawnp(&pid, "openssl", nullptr, nullptr, const_cast<char**>(argv), environ) == 0 &&
           ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool WriteBenchArchive(const std::string& zipPath, const std::string& game,
                       const std::string& signingKey, std::uint64_t paddingBytes) {
    const std::string signature = zipPath + ".sig";
    if (!Sign(game, signingKey, signature)) {
        return false;
    }
    bool ok = true;
    try {
        // Stored entries: the padding is random, compression would only cost time.
        ZipWriter zip(zipPath);
        zip.Add({"vk/vk.exe", ReadFileBytes(game), true, 0100755});
        zip.Add({"vk/vk.exe.sig", ReadFileBytes(signature), true, 0100644});
        auto random = std::make_shared<RandomBytes>(1);
        zip.AddGenerated({"vk/data.pak", "", true, 0100644}, paddingBytes,
                         [random](char* out, std::size_t size) { random->Fill(out, size); });
        zip.Close();
    } catch (const std::exception&) {
        ok = false;
    }
    std::remove(signature.c_str());
    return ok;
}
