/*
 * Reads /proc/self/maps into buffers allocated by the constructor, for two results. One is the
 * list of file-backed modules that have an executable mapping. The other is the readable region
 * holding a given address or starting just above it. Read cuts the file into lines, Line::Parse
 * picks out the fields, and Take folds consecutive mappings of one file into a pending module.
 * Commit adds that module to the list only if one of its mappings was executable. Names are copied
 * into one fixed name store, so Read allocates nothing.
 */
#include "platform/linux/MemoryMaps.h"

#include <cstring>

#include "platform/SignalSafeFile.h"

namespace platform {

namespace {
constexpr std::size_t kNameStorage = 512 * 1024;
constexpr std::uint64_t kNearbyRegion = 2 * 1024 * 1024;  // beyond the kernel's stack guard gap
constexpr std::size_t kBufferSize = 16 * 1024;  // beyond the longest line: a path is at most 4096 bytes

// Reads lowercase hex only. Digits beyond 16 shift out of the top, and no digit at all gives
// false.
bool ParseHex(const char*& p, const char* end, std::uint64_t& value) {
    const char* start = p;
    value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) {
            break;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return p > start;
}

bool ParseDecimal(const char*& p, const char* end, std::uint64_t& value) {
    const char* start = p;
    value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    return p > start;
}

bool Skip(const char*& p, const char* end, char c) {
    if (p < end && *p == c) {
        ++p;
        return true;
    }
    return false;
}

void SkipSpaces(const char*& p, const char* end) {
    while (p < end && *p == ' ') {
        ++p;
    }
}
}  // namespace

// One line: "start-end perms offset major:minor inode   path".
struct MemoryMaps::Line {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
    bool readable = false;
    bool executable = false;
    const char* path = nullptr;
    std::size_t pathLength = 0;

    // end - p < 5 makes sure the four permission letters and the space after them are there, and
    // only r and x are kept. Both device numbers are parsed into one variable only to step past
    // them. The path is the rest of the line, which is empty for an anonymous mapping. It points
    // into the read buffer, so it is valid only until the next read.
    bool Parse(const char* p, const char* end) {
        std::uint64_t device = 0;
        if (!ParseHex(p, end, start) || !Skip(p, end, '-') || !ParseHex(p, end, this->end) ||
            !Skip(p, end, ' ') || end - p < 5) {
            return false;
        }
        readable = p[0] == 'r';
        executable = p[2] == 'x';
        p += 4;
        if (!Skip(p, end, ' ') || !ParseHex(p, end, offset) || !Skip(p, end, ' ') ||
            !ParseHex(p, end, device) || !Skip(p, end, ':') || !ParseHex(p, end, device) ||
            !Skip(p, end, ' ') || !ParseDecimal(p, end, inode)) {
            return false;
        }
        SkipSpaces(p, end);
        path = p;
        pathLength = static_cast<std::size_t>(end - p);
        return true;
    }
};

MemoryMaps::MemoryMaps()
    : m_modules(new Module[kMaxModules]),
      m_names(new char[kNameStorage]),
      m_buffer(new char[kBufferSize]) {}

MemoryMaps::~MemoryMaps() = default;

bool MemoryMaps::Read(std::uint64_t address) {
    m_moduleCount = 0;
    m_namesUsed = 0;
    m_hasPending = false;
    m_address = address;
    m_regionStart = m_regionEnd = 0;

    auto file = SignalSafeFile::OpenForReading("/proc/self/maps");
    if (!file.IsOpen()) {
        return false;
    }
    char* buffer = m_buffer.get();
    std::size_t used = 0;
    bool skippingLongLine = false;
    for (;;) {
        // The first used bytes are a partial line kept from the last read, and new data goes after
        // them.
        const long count = file.Read(buffer + used, kBufferSize - used);
        if (count < 0) {
            return false;
        }
        used += static_cast<std::size_t>(count);
        char* lineStart = buffer;
        char* const dataEnd = buffer + used;
        while (char* newline = static_cast<char*>(std::memchr(lineStart, '\n', dataEnd - lineStart))) {
            Line line;
            if (!skippingLongLine && line.Parse(lineStart, newline)) {
                Take(line);
            }
            skippingLongLine = false;
            lineStart = newline + 1;
        }
        used = static_cast<std::size_t>(dataEnd - lineStart);
        // At end of file, a last line with no newline is dropped.
        if (count == 0) {
            break;
        }
        // A full buffer with no newline holds a line longer than the buffer. Its bytes are
        // dropped, and skippingLongLine discards the rest of it up to the next newline.
        if (used == kBufferSize) {
            skippingLongLine = true;
            used = 0;
        } else {
            std::memmove(buffer, lineStart, used);
        }
    }
    // Adds the module still pending after the last line.
    Commit();
    return true;
}

void MemoryMaps::Take(const Line& line) {
    // The region kept is the first readable mapping that holds the address or starts within
    // kNearbyRegion above it. m_regionEnd == 0 means no region has been found yet.
    const bool holds = line.start <= m_address && m_address < line.end;
    const bool justAbove = m_address < line.start && line.start - m_address <= kNearbyRegion;
    if (line.readable && m_regionEnd == 0 && (holds || justAbove)) {
        m_regionStart = line.start;
        m_regionEnd = line.end;
    }
    const bool isFile = line.inode != 0 && line.pathLength > 0 && line.path[0] == '/';
    // A mapping continues the pending module when it has the same path and inode and starts at a
    // non-zero file offset. The module then grows to this mapping's end, and it counts as
    // executable if any of its mappings is.
    const bool continues = m_hasPending && isFile && line.offset != 0 && line.inode == m_pendingInode &&
                           line.pathLength == m_pending.nameLength &&
                           std::memcmp(line.path, m_pending.name, line.pathLength) == 0;
    if (continues) {
        m_pending.size = line.end - m_pending.base;
        m_pendingExecutable = m_pendingExecutable || line.executable;
        return;
    }
    Commit();
    // Files past kMaxModules, or whose name would overflow the store, are left out. The name is
    // copied now but counted in m_namesUsed only by Commit, so a file that never turns executable
    // gives its space back.
    if (!isFile || m_moduleCount == kMaxModules || line.pathLength > kNameStorage - m_namesUsed) {
        return;
    }
    char* name = m_names.get() + m_namesUsed;
    std::memcpy(name, line.path, line.pathLength);
    m_pending = {line.start, line.end - line.start,
                 line.readable && line.offset == 0 ? line.end : line.start, name, line.pathLength};
    m_pendingInode = line.inode;
    m_pendingExecutable = line.executable;
    m_hasPending = true;
}

void MemoryMaps::Commit() {
    if (m_hasPending && m_pendingExecutable) {
        m_modules[m_moduleCount++] = m_pending;
        m_namesUsed += m_pending.nameLength;
    }
    m_hasPending = false;
}

// When Read found no region, both bounds are 0 and the result is false.
bool MemoryMaps::FindRegion(std::uint64_t& start, std::uint64_t& end) const {
    start = m_regionStart;
    end = m_regionEnd;
    return end > start;
}

}  // namespace platform
