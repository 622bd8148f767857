// Zip archives written with libzip; entries keep the order they were added in. libzip
// writes everything at Close(): entries given whole are kept until then, generated ones
// are made while the archive is written, so large archives cost no memory.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

typedef struct zip zip_t;

struct ZipEntry {
    std::string name;  // a name ending with "/" is a folder entry
    std::string data;
    bool stored = false;         // method 0 instead of deflate
    std::uint32_t unixMode = 0;  // non-zero: made on Unix, with this st_mode; else on MS-DOS
};

class ZipWriter {
public:
    // Fills the next `size` bytes of a generated entry, called in order.
    using Generator = std::function<void(char* out, std::size_t size)>;

    // `deflateLevel` 1 to 9; 0 is libzip's default. Throws when the file cannot be made.
    explicit ZipWriter(const std::string& path, int deflateLevel = 0);
    // Without Close(), no archive is written.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Each throws when libzip refuses the entry.
    void Add(ZipEntry entry);
    // An entry of `size` bytes whose data `generate` makes while the archive is written.
    void AddGenerated(const ZipEntry& entry, std::uint64_t size, Generator generate);
    // Writes the archive; throws when that fails.
    void Close();

private:
    struct Generated;
    void Place(const ZipEntry& entry, struct zip_source* data);

    std::string m_path;
    int m_deflateLevel;
    zip_t* m_zip = nullptr;
    int m_entries = 0;
    std::deque<std::string> m_data;
};
