/*
 * Locates and parses a zip archive's central directory using only the file descriptor.
 * FindDirectory reads up to the last 65,577 bytes of the file and scans them backwards for an end
 * record. ExtentOf turns that record, or the zip64 end record it points to, into the directory's
 * entry count, size and offset, and rejects any result that does not fit the file. Read then loads
 * the whole directory and decodes each record, widening full 32-bit fields from a zip64 extra
 * field. DataOffset and FindOverlap work on the records that Read returns.
 */
#include "install/CentralDirectory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kRecordSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// Fixed sizes in bytes of a local header, an end record and a central directory record, before
// their variable-length name, extra and comment fields.
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kRecordSize = 46;
// An end record's comment is at most this long.
constexpr std::size_t kMostComment = 0xffff;
// A directory beyond this size is left to libzip alone.
constexpr std::uint64_t kMostDirectory = 256u << 20;

// Reads `size` bytes at `at` as a little-endian unsigned number, building it from the last byte
// down: bytes 0x34 0x12 give 0x1234. The caller must keep at + size within `bytes`, because
// nothing here checks it.
std::uint64_t Little(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Fills `to` with exactly `size` bytes from `offset`, looping because pread may return fewer bytes
// than asked. An error, or reaching the end of the file first, returns false and leaves `to`
// partly filled.
bool ReadAt(int fd, std::uint64_t offset, std::size_t size, std::string& to) {
    to.resize(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, to.data() + done, size - done, static_cast<off_t>(offset + done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

struct Extent {
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

std::optional<Extent> ExtentOf(int fd, std::uint64_t fileSize, const std::string& tail, std::size_t end) {
    if (Little(tail, end + 4, 2) != 0 || Little(tail, end + 6, 2) != 0) {
        return std::nullopt;  // an archive split across disks
    }
    // Entries on this disk, directory size and directory offset, taken from offsets 10, 12 and 16
    // of the end record at `end` in `tail`.
    Extent extent{Little(tail, end + 10, 2), Little(tail, end + 12, 4), Little(tail, end + 16, 4)};
    // A zip64 locator sits in the 20 bytes just before the end record, and `end >= 20` keeps that
    // lookup inside `tail`. The locator's 8-byte field at +8 gives the zip64 end record's offset.
    // The count, size and offset at 32, 40 and 48 of that record then replace the narrower values.
    if (end >= 20 && Little(tail, end - 20, 4) == kZip64LocatorSignature) {
        std::string zip64;
        if (!ReadAt(fd, Little(tail, end - 20 + 8, 8), 56, zip64) || Little(zip64, 0, 4) != kZip64EndSignature) {
            return std::nullopt;
        }
        extent = {Little(zip64, 32, 8), Little(zip64, 40, 8), Little(zip64, 48, 8)};
    }
    std::string first;
    // The size is compared with fileSize - offset only after offset <= fileSize is known, so a
    // huge offset plus size cannot wrap. An empty directory needs no record. Otherwise the first
    // four bytes at the offset must be a record signature, which rejects an end record that merely
    // appears inside entry data.
    if (extent.size > kMostDirectory || extent.offset > fileSize || extent.size > fileSize - extent.offset ||
        (extent.count > 0 && (!ReadAt(fd, extent.offset, 4, first) || Little(first, 0, 4) != kRecordSignature))) {
        return std::nullopt;
    }
    return extent;
}

// Returns the extent of the last end record that passes every check, or nothing when the file is
// shorter than an end record or no candidate qualifies.
std::optional<Extent> FindDirectory(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < kEndSize) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    // Covers the largest end record, 22 bytes plus a 65,535-byte comment, plus 20 bytes so a zip64
    // locator before it is read too. A smaller file is read whole.
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, kEndSize + kMostComment + 20);
    std::string tail;
    if (!ReadAt(fd, fileSize - tailSize, tailSize, tail)) {
        return std::nullopt;
    }
    // The last end record whose comment fits in the file (tools writing to a pipe may pad
    // the archive after it) and that places a directory inside the file.
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        // The scan starts at tail.size() - 22, the last position where an end record fits, and
        // goes down to 0, so a 22-byte tail tries only position 0. The comment length at +20 must
        // not run past the tail. A candidate that fails ExtentOf does not end the search; earlier
        // positions are still tried.
        if (Little(tail, at, 4) != kEndSignature || at + kEndSize + Little(tail, at + 20, 2) > tail.size()) {
            continue;
        }
        if (std::optional<Extent> extent = ExtentOf(fd, fileSize, tail, at)) {
            return extent;
        }
    }
    return std::nullopt;
}

}  // namespace

// Returns records only when all `count` of them decode. A directory that cannot be read, or any
// malformed record, yields an empty vector, so callers never see a partial list. An archive with
// zero entries also gives an empty vector.
std::vector<CentralDirectory::Record> CentralDirectory::Read(int fd) {
    const std::optional<Extent> extent = FindDirectory(fd);
    std::string directory;
    if (!extent || !ReadAt(fd, extent->offset, extent->size, directory)) {
        return {};
    }
    std::vector<Record> records;
    std::size_t at = 0;
    // Records are read by count, so any bytes after the last counted record are ignored. `at` only
    // ever moves to a `next` already checked against directory.size(), so the subtraction below
    // cannot wrap.
    while (records.size() < extent->count) {
        if (directory.size() - at < kRecordSize || Little(directory, at, 4) != kRecordSignature) {
            return {};
        }
        const std::size_t nameSize = Little(directory, at + 28, 2);
        const std::size_t extraSize = Little(directory, at + 30, 2);
        const std::size_t commentSize = Little(directory, at + 32, 2);
        // For example, a record at 0 with a 10-byte name, a 20-byte extra field and no comment
        // gives next = 76.
        const std::size_t next = at + kRecordSize + nameSize + extraSize + commentSize;
        if (next > directory.size()) {
            return {};
        }
        // Kept only to find where the zip64 values for the other two fields start; the record does
        // not store it.
        std::uint64_t uncompressedSize = Little(directory, at + 24, 4);
        // Local header offset at 42, compressed size at 20 and CRC at 16 of the record.
        Record record{Little(directory, at + 42, 4), Little(directory, at + 20, 4),
                      static_cast<std::uint32_t>(Little(directory, at + 16, 4)),
                      static_cast<std::uint16_t>(nameSize)};
        // The zip64 field holds, in this order, each value whose 32-bit field is full.
        std::uint64_t* const wide[] = {&uncompressedSize, &record.compressedSize, &record.localHeader};
        // For example, if only the local header offset is 0xffffffff, it takes the zip64 field's
        // first 8 bytes. If both sizes are full as well, they take bytes 0-7 and 8-15 and the
        // offset takes bytes 16-23.
        const std::size_t extraEnd = at + kRecordSize + nameSize + extraSize;
        // Each extra field is a 2-byte id and a 2-byte length, then its data. A length reaching
        // past the extra area rejects the whole directory, while fewer than 4 trailing bytes
        // simply end the walk.
        for (std::size_t field = at + kRecordSize + nameSize; field + 4 <= extraEnd;) {
            const std::uint64_t id = Little(directory, field, 2);
            const std::size_t size = Little(directory, field + 2, 2);
            if (field + 4 + size > extraEnd) {
                return {};
            }
            if (id == 1) {
                std::size_t value = field + 4;
                for (std::uint64_t* target : wide) {
                    if (*target == 0xffffffff) {
                        // A zip64 field too short to hold a value it must supply rejects the
                        // directory.
                        if (value + 8 > field + 4 + size) {
                            return {};
                        }
                        *target = Little(directory, value, 8);
                        value += 8;
                    }
                }
            }
            field += 4 + size;
        }
        records.push_back(record);
        at = next;
    }
    return records;
}

// Checks the signature at `localHeader`, then skips the 30 fixed bytes plus the name and extra
// lengths read from offsets 26 and 28. A header at 1000 with a 10-byte name and a 4-byte extra
// field gives 1044.
std::optional<std::uint64_t> CentralDirectory::DataOffset(int fd, std::uint64_t localHeader) {
    std::string header;
    if (!ReadAt(fd, localHeader, kLocalSize, header) || Little(header, 0, 4) != kLocalSignature) {
        return std::nullopt;
    }
    // The local header's own name and extra field, which may differ from the directory's.
    return localHeader + kLocalSize + Little(header, 26, 2) + Little(header, 28, 2);
}

std::optional<std::pair<std::size_t, std::size_t>> CentralDirectory::FindOverlap(const std::vector<Record>& records) {
    struct Range {
        std::uint64_t start;
        std::uint64_t end;
        std::size_t index;
    };
    std::vector<Range> ranges;
    ranges.reserve(records.size());
    for (std::size_t index = 0; index < records.size(); ++index) {
        const Record& record = records[index];
        // A header at 1000 with a 10-byte name and 500 compressed bytes gives the range [1000,
        // 1540).
        const std::uint64_t fixed = kLocalSize + record.nameSize;
        // A size past the end of any file still ends after everything else.
        const std::uint64_t end = record.compressedSize > UINT64_MAX - fixed - record.localHeader
                                      ? UINT64_MAX
                                      : record.localHeader + fixed + record.compressedSize;
        ranges.push_back({record.localHeader, end, index});
    }
    // Ties on start are ordered by index, so records sharing one header always report the same
    // pair.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
        return a.start != b.start ? a.start < b.start : a.index < b.index;
    });
    // Sorted by start, a range overlaps an earlier one exactly when it starts before the
    // furthest end met so far.
    const Range* furthest = nullptr;
    // `furthest` points into `ranges`, which is not modified after sorting, so the pointer stays
    // valid. Example: [0,100) with index 0, then [50,80) with index 2; since 50 < 100, the result
    // is (2, 0). An empty record list returns nothing.
    for (const Range& range : ranges) {
        if (furthest && range.start < furthest->end) {
            return std::make_pair(std::max(range.index, furthest->index), std::min(range.index, furthest->index));
        }
        if (!furthest || range.end > furthest->end) {
            furthest = &range;
        }
    }
    return std::nullopt;
}
