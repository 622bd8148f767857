/*
 * Opens the archive for appending, creating it when absent, and gives the stream its own 1 MiB
 * buffer. Close releases the stream before the buffer it writes through, and the destructor calls
 * Close.
 */
#include "install/ArchiveFile.h"

ArchiveFile::~ArchiveFile() { Close(); }

bool ArchiveFile::Open(const std::string& path) {
    m_pFile = std::fopen(path.c_str(), "ab");
    if (!m_pFile) {
        m_pFile = std::fopen(path.c_str(), "wb");
    }
    if (!m_pFile) {
        return false;
    }
    m_buffer = std::make_unique<char[]>(kBufferSize);
    // setvbuf has to come before any I/O on the stream, so it directly follows the open.
    std::setvbuf(m_pFile, m_buffer.get(), _IOFBF, kBufferSize);
    return true;
}

void ArchiveFile::Close() {
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_buffer.reset();
}
