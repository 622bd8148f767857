// The central directory of a zip archive: where it lies, and its records read one after
// the other through a window of the file, never whole into memory, so that the memory
// an extraction takes does not grow with the archive's entry count. It is the archive's
// one reader of entries: names, sizes, methods, attributes and the places of their data;
// libzip only decodes the methods that are not stored or deflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class CentralDirectory {
public:
    struct Record {
        std::string name;  // the bytes as stored
        std::uint64_t localHeader = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        std::uint32_t externalAttributes = 0;
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        std::uint8_t host = 0;  // the system that wrote the entry (zip's "version made by")
    };

    // Reads the records in directory order.
    class Reader {
    public:
        explicit Reader(const CentralDirectory& directory);
        // The next record; false after the last one, or at one that is not laid out as a
        // record inside the directory.
        bool Next(Record& record);

    private:
        // Makes `size` bytes from m_at on available in the window.
        bool Fill(std::size_t size);

        int m_fd;
        std::uint64_t m_fileAt;  // where the window's bytes end in the file
        std::uint64_t m_end;     // where the directory ends in the file
        std::uint64_t m_left;    // records not yet read
        std::string m_window;
        std::size_t m_at = 0;
    };

    // The directory of the archive open as `fd`, every record read once to check its
    // layout; none when the file holds no directory where an end record places it, or a
    // record of it is damaged. The file must stay open while the directory is used.
    static std::optional<CentralDirectory> Open(int fd);

    int File() const { return m_fd; }
    std::uint64_t Count() const { return m_count; }
    Reader Records() const { return Reader(*this); }
    // Two entries, by index, whose data overlap, the later one first; none when every
    // entry's data lies apart. An entry's data is taken to run from its local header over
    // the header's fixed part, its name and its compressed bytes: at least what it takes
    // in an archive, so entries of a sound archive never overlap, and entries that share
    // one run of data (a zip bomb) or lie inside another's always do.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> FindOverlap() const;

    // Where the data after a local header starts; nothing when no local header is there.
    static std::optional<std::uint64_t> DataOffset(int fd, std::uint64_t localHeader);
    // The same from the local header's bytes (at least its fixed part), counted from
    // the header's start.
    static std::optional<std::uint64_t> DataAfter(std::string_view localHeader);
    // The fixed part of a local header.
    static constexpr std::size_t kLocalHeaderSize = 30;

private:
    CentralDirectory(int fd, std::uint64_t offset, std::uint64_t size, std::uint64_t count)
        : m_fd(fd), m_offset(offset), m_size(size), m_count(count) {}

    int m_fd;
    std::uint64_t m_offset;
    std::uint64_t m_size;
    std::uint64_t m_count;
};
