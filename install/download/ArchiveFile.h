// The archive file "vk.zip", written through its descriptor at explicit offsets, with no
// stream buffer: an exit during a transfer can never write a buffer a second time at the
// file's end. Closed when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileDescriptor.h"

class ArchiveFile {
public:
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens for writing, created when missing, the content kept; false when it does not
    // open (errno set).
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd.IsValid(); }
    // The bytes in the file; 0 when unknown.
    std::int64_t Size() const;
    // Empties the file; the next write goes to its start.
    bool Truncate();
    // The next write goes to `offset`.
    void SetWritePosition(std::int64_t offset) { m_position = offset; }
    std::int64_t WritePosition() const { return m_position; }
    // Writes the whole block at the write position and moves it on; false (nothing
    // counted) on a short or failed write.
    bool Write(const void* data, std::size_t size);
    // The result of the close is not examined.
    void Close() { m_fd.Close(); }

private:
    platform::FileDescriptor m_fd;
    std::int64_t m_position = 0;
};
