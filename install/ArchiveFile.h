// The archive file "vk.zip", open for binary appending with a large stdio buffer, so
// that received blocks reach the disk in few large writes. Closed by Close or when the
// object goes, always before its buffer.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

class ArchiveFile {
public:
    static constexpr std::size_t kBufferSize = 1024 * 1024;

    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens with mode "ab", else "wb" (created when missing); false when neither opens.
    bool Open(const std::string& path);
    std::FILE* Get() const { return m_pFile; }
    // The result of the close is not examined.
    void Close();

private:
    std::FILE* m_pFile = nullptr;
    std::unique_ptr<char[]> m_buffer;
};
