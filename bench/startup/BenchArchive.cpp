/*
 * Builds the benchmark zip archives: the game and its detached signature come first, then content
 * that a callback adds. Sign runs the openssl command to write a SHA-256 signature into a side
 * file. WriteSignedGame reads that file into the archive and deletes it whether or not the archive
 * was written. Generated entries take their bytes from fill callbacks, each holding a shared
 * generator that keeps its state across calls.
 */
#include "BenchArchive.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "support/GameContent.h"
#include "testkit/ChildRun.h"
#include "testkit/FileBytes.h"
#include "testkit/RandomBytes.h"
#include "testkit/ZipWriter.h"

namespace {

// The signature is good only when the openssl child exits with status 0 within five minutes; any
// other status or a timeout gives false.
bool Sign(const std::string& game, const std::string& key, const std::string& signature) {
    ChildOptions options;
    options.searchPath = true;
    ChildRun openssl({"openssl", "dgst", "-sha256", "-sign", key, "-out", signature, game}, options);
    return openssl.Wait(std::chrono::minutes(5)) == 0;
}

// Writes the signed game, then whatever `addContent` adds; false when anything failed.
template <class AddContent>
bool WriteSignedGame(const std::string& zipPath, const std::string& game, const std::string& signingKey,
                     int deflateLevel, AddContent addContent) {
    const std::string signature = zipPath + ".sig";
    if (!Sign(game, signingKey, signature)) {
        return false;
    }
    // Any exception from reading the files or writing the zip becomes false, so the caller gets
    // one result; the side file is removed in both cases.
    bool ok = true;
    try {
        ZipWriter zip(zipPath, deflateLevel);
        // 0100755 and 0100644 are st_mode values of a regular file with and without execute bits;
        // 040755 marks a directory.
        zip.Add({"vk/vk.exe", ReadFileBytes(game), true, 0100755});
        zip.Add({"vk/vk.exe.sig", ReadFileBytes(signature), true, 0100644});
        addContent(zip);
        zip.Close();
    } catch (const std::exception&) {
        ok = false;
    }
    std::remove(signature.c_str());
    return ok;
}

}  // namespace

bool WriteBenchArchive(const std::string& zipPath, const std::string& game,
                       const std::string& signingKey, std::uint64_t paddingBytes) {
    return WriteSignedGame(zipPath, game, signingKey, 0, [&](ZipWriter& zip) {
        // Stored: the padding is random, compression would only cost time.
        auto random = std::make_shared<RandomBytes>(1);
        zip.AddGenerated({"vk/data.pak", "", true, 0100644}, paddingBytes,
                         [random](char* out, std::size_t size) { random->Fill(out, size); });
    });
}

bool WriteGameLikeBenchArchive(const std::string& zipPath, const std::string& game,
                               const std::string& signingKey, std::uint64_t contentBytes, int files) {
    constexpr int kFolders = 40;
    Xorshift random{42};
    std::vector<double> weights;
    double sum = 0;
    for (int i = 0; i < files; ++i) {
        // Each weight is 2^(10 + 15u), with u in [0, 1) in steps of 1/10000. u = 0 gives 1024, and
        // u = 0.9999 gives nearly 2^25. Only the ratios matter: weights 1024 and 3072 over 4000
        // bytes give files of 1000 and 3000.
        weights.push_back(std::exp2(10 + 15 * static_cast<double>(random.Next() % 10000) / 10000.0));
        sum += weights.back();
    }
    return WriteSignedGame(zipPath, game, signingKey, 6, [&](ZipWriter& zip) {
        zip.Add({"vk/data/", "", true, 040755});
        std::uint64_t given = 0;
        for (int i = 0; i < files; ++i) {
            // The last file takes the remainder, so the truncated shares still add up to
            // contentBytes exactly: thirds of 100 become 33, 33 and 34.
            const std::uint64_t size = i + 1 == files ? contentBytes - given
                                                      : static_cast<std::uint64_t>(weights[i] / sum * contentBytes);
            given += size;
            // One Xorshift stream feeds the weights, then each file's kind and generator seed in
            // turn, so reordering these calls changes the archive.
            const ContentKind kind = PickContentKind(random.Next());
            const std::string folder = "vk/data/pack" + std::to_string(i % kFolders) + "/";
            // Each folder entry is written once, before its first file; with fewer than 40 files
            // only that many folders exist.
            if (i < kFolders) {
                zip.Add({folder, "", true, 040755});
            }
            const char* extension = kind == ContentKind::Text ? ".txt" : kind == ContentKind::Code ? ".dll" : ".pak";
            auto maker = std::make_shared<ContentMaker>(kind, random.Next());
            zip.AddGenerated({folder + "file" + std::to_string(i) + extension, "", false, 0100644}, size,
                             [maker](char* out, std::size_t length) { maker->Fill(out, length); });
        }
    });
}
