#include "install/extraction/CentralDirectory.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kRecordSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kLocalSize = CentralDirectory::kLocalHeaderSize;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kRecordSize = 46;
// An end record's comment is at most this long.
constexpr std::size_t kMostComment = 0xffff;
// Larger than the largest record (its name, extra field and comment are each at most
// 0xffff bytes), so every record fits the window whole.
constexpr std::size_t kWindow = 256 * 1024;

std::uint64_t Little(const char* bytes, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

std::uint64_t Little(const std::string& bytes, std::size_t at, int size) { return Little(bytes.data() + at, size); }

bool ReadAt(int fd, std::uint64_t offset, std::size_t size, char* to) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool ReadAt(int fd, std::uint64_t offset, std::size_t size, std::string& to) {
    to.resize(size);
    return ReadAt(fd, offset, size, to.data());
}

struct Extent {
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// The directory that the end record at `end` of the tail (which starts at `tailAt` in the
// file) places: it must lie whole in the file, before the end records.
std::optional<Extent> ExtentOf(int fd, std::uint64_t tailAt, const std::string& tail, std::size_t end) {
    if (Little(tail, end + 4, 2) != 0 || Little(tail, end + 6, 2) != 0) {
        return std::nullopt;  // an archive split across disks
    }
    Extent extent{Little(tail, end + 10, 2), Little(tail, end + 12, 4), Little(tail, end + 16, 4)};
    std::uint64_t limit = tailAt + end;
    if (end >= 20 && Little(tail, end - 20, 4) == kZip64LocatorSignature) {
        std::string zip64;
        limit = Little(tail, end - 20 + 8, 8);
        if (limit > tailAt + end || !ReadAt(fd, limit, 56, zip64) || Little(zip64, 0, 4) != kZip64EndSignature) {
            return std::nullopt;
        }
        extent = {Little(zip64, 32, 8), Little(zip64, 40, 8), Little(zip64, 48, 8)};
    }
    std::string first;
    // Every record takes its fixed part at least: a count beyond that is no directory's.
    if (extent.offset > limit || extent.size > limit - extent.offset || extent.count > extent.size / kRecordSize ||
        (extent.count > 0 && (!ReadAt(fd, extent.offset, 4, first) || Little(first, 0, 4) != kRecordSignature))) {
        return std::nullopt;
    }
    return extent;
}

std::optional<Extent> FindDirectory(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < kEndSize) {
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, kEndSize + kMostComment + 20);
    std::string tail;
    if (!ReadAt(fd, fileSize - tailSize, tailSize, tail)) {
        return std::nullopt;
    }
    // The last end record whose comment fits in the file (tools writing to a pipe may pad
    // the archive after it) and that places a directory inside the file.
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (Little(tail, at, 4) != kEndSignature || at + kEndSize + Little(tail, at + 20, 2) > tail.size()) {
            continue;
        }
        if (std::optional<Extent> extent = ExtentOf(fd, fileSize - tailSize, tail, at)) {
            return extent;
        }
    }
    return std::nullopt;
}

}  // namespace

CentralDirectory::Reader::Reader(const CentralDirectory& directory)
    : m_fd(directory.m_fd),
      m_fileAt(directory.m_offset),
      m_end(directory.m_offset + directory.m_size),
      m_left(directory.m_count) {}

bool CentralDirectory::Reader::Fill(std::size_t size) {
    if (m_window.size() - m_at >= size) {
        return true;
    }
    m_window.erase(0, m_at);
    m_at = 0;
    const std::size_t kept = m_window.size();
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow - kept, m_end - m_fileAt));
    if (kept + take < size) {
        return false;
    }
    m_window.resize(kept + take);
    if (!ReadAt(m_fd, m_fileAt, take, m_window.data() + kept)) {
        return false;
    }
    m_fileAt += take;
    return true;
}

bool CentralDirectory::Reader::Next(Record& record) {
    if (m_left == 0 || !Fill(kRecordSize)) {
        return false;
    }
    const char* fixed = m_window.data() + m_at;
    if (Little(fixed, 4) != kRecordSignature) {
        return false;
    }
    const std::size_t nameSize = Little(fixed + 28, 2);
    const std::size_t extraSize = Little(fixed + 30, 2);
    const std::size_t commentSize = Little(fixed + 32, 2);
    const std::size_t whole = kRecordSize + nameSize + extraSize + commentSize;
    if (!Fill(whole)) {
        return false;
    }
    const char* bytes = m_window.data() + m_at;
    record.host = static_cast<std::uint8_t>(bytes[5]);
    record.flags = static_cast<std::uint16_t>(Little(bytes + 8, 2));
    record.method = static_cast<std::uint16_t>(Little(bytes + 10, 2));
    record.crc = static_cast<std::uint32_t>(Little(bytes + 16, 4));
    record.compressedSize = Little(bytes + 20, 4);
    record.size = Little(bytes + 24, 4);
    record.externalAttributes = static_cast<std::uint32_t>(Little(bytes + 38, 4));
    record.localHeader = Little(bytes + 42, 4);
    record.name.assign(bytes + kRecordSize, nameSize);
    // The zip64 field holds, in this order, each value whose 32-bit field is full.
    std::uint64_t* const wide[] = {&record.size, &record.compressedSize, &record.localHeader};
    const char* const extraEnd = bytes + kRecordSize + nameSize + extraSize;
    for (const char* field = bytes + kRecordSize + nameSize; field + 4 <= extraEnd;) {
        const std::uint64_t id = Little(field, 2);
        const std::size_t size = Little(field + 2, 2);
        if (field + 4 + size > extraEnd) {
            return false;
        }
        if (id == 1) {
            const char* value = field + 4;
            for (std::uint64_t* target : wide) {
                if (*target == 0xffffffff) {
                    if (value + 8 > field + 4 + size) {
                        return false;
                    }
                    *target = Little(value, 8);
                    value += 8;
                }
            }
        }
        field += 4 + size;
    }
    m_at += whole;
    --m_left;
    return true;
}

std::optional<CentralDirectory> CentralDirectory::Open(int fd) {
    const std::optional<Extent> extent = FindDirectory(fd);
    if (!extent) {
        return std::nullopt;
    }
    CentralDirectory directory(fd, extent->offset, extent->size, extent->count);
    Reader reader = directory.Records();
    Record record;
    for (std::uint64_t read = 0; read < extent->count; ++read) {
        if (!reader.Next(record)) {
            return std::nullopt;
        }
    }
    return directory;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> CentralDirectory::FindOverlap() const {
    struct Range {
        std::uint64_t start;
        std::uint64_t end;
        std::uint64_t index;
    };
    std::vector<Range> ranges;
    ranges.reserve(m_count);
    Reader reader = Records();
    Record record;
    for (std::uint64_t index = 0; index < m_count && reader.Next(record); ++index) {
        // A place or size past the end of any file still ends after everything else.
        const std::uint64_t fixed = kLocalSize + record.name.size();
        const std::uint64_t named = record.localHeader > UINT64_MAX - fixed ? UINT64_MAX : record.localHeader + fixed;
        const std::uint64_t end =
            record.compressedSize > UINT64_MAX - named ? UINT64_MAX : named + record.compressedSize;
        ranges.push_back({record.localHeader, end, index});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
        return a.start != b.start ? a.start < b.start : a.index < b.index;
    });
    // Sorted by start, a range overlaps an earlier one exactly when it starts before the
    // furthest end met so far.
    const Range* furthest = nullptr;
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

std::optional<std::uint64_t> CentralDirectory::DataOffset(int fd, std::uint64_t localHeader) {
    std::string header;
    if (!ReadAt(fd, localHeader, kLocalSize, header)) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> after = DataAfter(header);
    return after ? std::optional<std::uint64_t>(localHeader + *after) : std::nullopt;
}

std::optional<std::uint64_t> CentralDirectory::DataAfter(std::string_view localHeader) {
    if (localHeader.size() < kLocalSize || Little(localHeader.data(), 4) != kLocalSignature) {
        return std::nullopt;
    }
    // The local header's own name and extra field, which may differ from the directory's.
    return kLocalSize + Little(localHeader.data() + 26, 2) + Little(localHeader.data() + 28, 2);
}
