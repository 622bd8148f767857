// Where each entry's local header lies, read once from the archive's central directory,
// so that workers can take an entry's compressed bytes with pread and need no archive
// handle of their own (opening one reads the whole directory again). libzip stays the
// archive's reader: this only locates data for entries whose records match what libzip
// reports, and finds nothing in archives it does not plainly understand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CentralDirectory {
public:
    struct Record {
        std::uint64_t localHeader = 0;
        std::uint64_t compressedSize = 0;
        std::uint32_t crc = 0;
        std::uint16_t nameSize = 0;
    };
    // Two records, by index, whose data overlap, the later one first; none when every
    // entry's data lies apart. An entry's data is taken to run from its local header over
    // the header's fixed part, its name and its compressed bytes: at least what it takes
    // in an archive, so entries of a sound archive never overlap, and entries that share
    // one run of data (a zip bomb) or lie inside another's always do.
    static std::optional<std::pair<std::size_t, std::size_t>> FindOverlap(const std::vector<Record>& records);

    // The records in directory order (libzip's entry indexes); empty when the archive's
    // end records or directory are not laid out as expected.
    static std::vector<Record> Read(int fd);
    // Where the data after a local header starts; nothing when no local header is there.
    static std::optional<std::uint64_t> DataOffset(int fd, std::uint64_t localHeader);
};
