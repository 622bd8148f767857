// Game archives for the benchmarks: the demo game as vk/vk.exe with its detached
// signature, and content that gives the archive its size.
#pragma once

#include <cstdint>
#include <string>

// The content one padding file of random bytes stored as they are, so the archive has the
// size asked for without spending the benchmark's time on compression. False when a file
// could not be read or written, or the signing failed.
bool WriteBenchArchive(const std::string& zipPath, const std::string& game,
                       const std::string& signingKey, std::uint64_t paddingBytes);

// The content shaped as a game client's: `contentBytes` in `files` files of sizes spread
// evenly on a log scale from 1 KiB to 32 MiB, in 40 folders, of three kinds: text
// (compresses about 4:1), code and tables (about 2:1) and already compressed assets,
// deflated at zlib's default level. The same arguments give the same archive.
bool WriteGameLikeBenchArchive(const std::string& zipPath, const std::string& game,
                               const std::string& signingKey, std::uint64_t contentBytes, int files);
