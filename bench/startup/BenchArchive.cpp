#include "BenchArchive.h"

#include <spawn.h>
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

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

// Stored entries: the padding is random, compression would only cost time.
bool AddEntry(zipFile zip, const std::string& name, unsigned mode, const auto& writeBody) {
    zip_fileinfo info{};
    info.external_fa = static_cast<uLong>(mode) << 16;
    constexpr int kUnix = 3 << 8;
    if (zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kUnix, 0,
                                0) != ZIP_OK) {
        return false;
    }
    const bool written = writeBody([&](const char* data, std::size_t size) {
        return zipWriteInFileInZip(zip, data, static_cast<unsigned>(size)) == ZIP_OK;
    });
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

bool AddFile(zipFile zip, const std::string& name, unsigned mode, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return AddEntry(zip, name, mode, [&](const auto& write) { return write(bytes.data(), bytes.size()); });
}

}  // namespace

bool WriteBenchArchive(const std::string& zipPath, const std::string& game,
                       const std::string& signingKey, std::uint64_t paddingBytes) {
    const std::string signature = zipPath + ".sig";
    if (!Sign(game, signingKey, signature)) {
        return false;
    }
    zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        return false;
    }
    bool ok = AddFile(zip, "vk/vk.exe", 0100755, game) &&
              AddFile(zip, "vk/vk.exe.sig", 0100644, signature) &&
              AddEntry(zip, "vk/data.pak", 0100644, [&](const auto& write) {
                  std::mt19937_64 random(1);
                  std::vector<std::uint64_t> block(1 << 17);
                  for (std::uint64_t left = paddingBytes; left > 0;) {
                      for (auto& word : block) {
                          word = random();
                      }
                      const std::size_t size = std::min<std::uint64_t>(left, block.size() * 8);
                      if (!write(reinterpret_cast<const char*>(block.data()), size)) {
                          return false;
                      }
                      left -= size;
                  }
                  return true;
              });
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    std::remove(signature.c_str());
    return ok;
}
