// A file mapped read-only for the life of the object: large bodies served without a copy.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

class MappedFile {
public:
    // Null when the file cannot be opened or mapped.
    static std::shared_ptr<const MappedFile> Open(const std::string& path);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view Bytes() const { return {static_cast<const char*>(m_data), m_size}; }
    std::time_t ModifiedTime() const { return m_modified; }

private:
    MappedFile(void* data, std::size_t size, std::time_t modified);

    void* m_data;
    std::size_t m_size;
    std::time_t m_modified;
};
