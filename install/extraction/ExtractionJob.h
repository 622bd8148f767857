// One file entry of an archive as the walk found it in the central directory: what a
// worker needs to write it without reading the directory again.
#pragma once

#include <cstdint>
#include <string>
#include <zip.h>

struct ExtractionJob {
    std::uint64_t number = 0;  // the entry's number in archive order
    zip_uint64_t index = 0;    // the entry's index in the archive
    std::string path;          // beneath the client folder
    std::uint64_t size = 0;    // the uncompressed size the archive declares
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = ZIP_CM_STORE;
    std::uint64_t localHeader = 0;  // where the central directory places it
    bool executable = false;
    // No earlier entry still in flight lands on the same path: the worker may name the
    // file at once when nothing holds that name yet.
    bool nameAtOnce = false;
};
