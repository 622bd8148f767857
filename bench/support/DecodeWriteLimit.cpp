#include "DecodeWriteLimit.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "install/CentralDirectory.h"
#include "platform/FileDescriptor.h"

namespace {

struct Entry {
    std::string name;
    std::uint64_t localHeader;
    std::uint64_t compressedSize;
    std::uint64_t size;
    std::uint32_t crc;
    std::uint16_t method;
};

std::uint32_t Little(const unsigned char* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

bool MakeFolders(int root, const std::string& name, std::unordered_set<std::string>& made) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash);
        if (made.insert(folder).second && ::mkdirat(root, folder.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// Checks and writes in pieces that are still in cache when written.
bool CheckAndWrite(int fd, const unsigned char* data, std::uint64_t size, std::uint32_t crc) {
    constexpr std::uint64_t kPiece = 256 * 1024;
    std::uint32_t sum = 0;
    while (size > 0) {
        const std::uint64_t piece = std::min(kPiece, size);
        sum = libdeflate_crc32(sum, data, piece);
        for (std::uint64_t done = 0; done < piece;) {
            const ssize_t put = ::write(fd, data + done, piece - done);
            if (put <= 0) {
                return false;
            }
            done += static_cast<std::uint64_t>(put);
        }
        data += piece;
        size -= piece;
    }
    return sum == crc;
}

bool ReadAt(int fd, std::uint64_t offset, std::uint64_t size, unsigned char* to) {
    for (std::uint64_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

// A buffer grown as entries need, never cleared or shrunk: its pages are touched once.
class Buffer {
public:
    unsigned char* Get(std::uint64_t size) {
        if (size > m_capacity) {
            m_bytes.reset(new unsigned char[size]);
            m_capacity = size;
        }
        return m_bytes.get();
    }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
    std::uint64_t m_capacity = 0;
};

class Worker {
public:
    Worker(int archive, int root) : m_archive(archive), m_root(root), m_inflater(libdeflate_alloc_decompressor()) {}
    ~Worker() { libdeflate_free_decompressor(m_inflater); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool Write(const Entry& entry) {
        unsigned char header[30];
        if (!ReadAt(m_archive, entry.localHeader, sizeof header, header)) {
            return false;
        }
        const std::uint64_t at = entry.localHeader + 30 + Little(header + 26, 2) + Little(header + 28, 2);
        unsigned char* data = m_in.Get(entry.compressedSize);
        if (!ReadAt(m_archive, at, entry.compressedSize, data)) {
            return false;
        }
        if (entry.method == 8) {
            unsigned char* out = m_out.Get(entry.size);
            std::size_t produced = 0;
            if (libdeflate_deflate_decompress_ex(m_inflater, data, entry.compressedSize, out, entry.size, nullptr,
                                                 &produced) != LIBDEFLATE_SUCCESS ||
                produced != entry.size) {
                return false;
            }
            data = out;
        } else if (entry.method != 0 || entry.compressedSize != entry.size) {
            return false;
        }
        const platform::FileDescriptor file(
            ::openat(m_root, entry.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        return file.IsValid() && CheckAndWrite(file.Get(), data, entry.size, entry.crc);
    }

private:
    int m_archive;
    int m_root;
    libdeflate_decompressor* m_inflater;
    Buffer m_in;
    Buffer m_out;
};

}  // namespace

bool DecodeAndWriteAll(const std::string& archive, const std::string& folder, unsigned threads) {
    const platform::FileDescriptor file(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    const platform::FileDescriptor root(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<CentralDirectory> directory =
        file.IsValid() ? CentralDirectory::Open(file.Get()) : std::nullopt;
    if (!directory || !root.IsValid()) {
        std::fprintf(stderr, "%s: cannot open, or %s is missing\n", archive.c_str(), folder.c_str());
        return false;
    }
    std::vector<Entry> files;
    std::unordered_set<std::string> made;
    CentralDirectory::Reader reader = directory->Records();
    CentralDirectory::Record record;
    while (reader.Next(record)) {
        if (!MakeFolders(root.Get(), record.name, made)) {
            std::fprintf(stderr, "%s: cannot make its folders\n", record.name.c_str());
            return false;
        }
        if (!record.name.ends_with('/')) {
            files.push_back({record.name, record.localHeader, record.compressedSize, record.size, record.crc,
                             record.method});
        }
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            Worker worker(file.Get(), root.Get());
            for (std::size_t at = next++; at < files.size() && !failed; at = next++) {
                if (!worker.Write(files[at])) {
                    std::fprintf(stderr, "%s: cannot decode or write\n", files[at].name.c_str());
                    failed = true;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    return !failed;
}
