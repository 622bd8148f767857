// A game archive for the benchmark: the demo game as vk/vk.exe with its detached
// signature, and a padding file of random bytes stored as they are, so the archive has
// the size asked for without spending the benchmark's time on compression.
#pragma once

#include <cstdint>
#include <string>

// False when a file could not be read or written, or the signing failed.
bool WriteBenchArchive(const std::string& zipPath, const std::string& game,
                       const std::string& signingKey, std::uint64_t paddingBytes);
