/*
 * Extracts every entry of a zip archive as fast as the machine allows, as a baseline. Parent
 * folders come first, on the calling thread. File entries are then shared out through one atomic
 * index to `threads` workers. Each worker owns its decoders and buffers. Stored entries are copied
 * in pieces; deflated ones are decoded whole with libdeflate or streamed through ISA-L; any other
 * method fails. A running CRC of the written bytes must match the directory's. One failure raises
 * a shared flag, and then no worker takes another entry.
 */
#include "DecodeWriteLimit.h"

#include <fcntl.h>
#include <isa-l/igzip_lib.h>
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

#include "install/extraction/CentralDirectory.h"
#include "platform/FileDescriptor.h"

namespace {

// Copied from the central directory record; localHeader is the offset of the entry's local header.
struct Entry {
    std::string name;
    std::uint64_t localHeader;
    std::uint64_t compressedSize;
    std::uint64_t size;
    std::uint32_t crc;
    std::uint16_t method;
};

// Little-endian: the bytes {0x34, 0x12} with size 2 give 0x1234.
std::uint32_t Little(const unsigned char* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// Makes each prefix before a slash: "a/b/c.txt" makes "a" and then "a/b". The set skips prefixes
// already tried, and EEXIST counts as success.
bool MakeFolders(int root, const std::string& name, std::unordered_set<std::string>& made) {
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash);
        if (made.insert(folder).second && ::mkdirat(root, folder.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// Entries whose decoded and compressed bytes fit this together are decoded whole with
// libdeflate; larger ones stream through ISA-L's inflate in pieces, which is faster than
// decoding them whole into memory of their size.
constexpr std::uint64_t kWhole = 8u << 20;
// Size of stored copies, of streamed input and output, and of each CRC-and-write step.
constexpr std::uint64_t kPiece = 1u << 20;

// Loops over short writes; a return of 0 or -1 fails.
bool WriteAll(int fd, const unsigned char* data, std::uint64_t size) {
    for (std::uint64_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::uint64_t>(put);
    }
    return true;
}

// Checks and writes in pieces that are still in cache when written.
bool CheckAndWrite(int fd, const unsigned char* data, std::uint64_t size, std::uint32_t& crc) {
    // The CRC carries over between pieces and calls, so pieced input gives the same value as one
    // pass over the whole.
    while (size > 0) {
        const std::uint64_t piece = std::min(kPiece, size);
        crc = libdeflate_crc32(crc, data, piece);
        if (!WriteAll(fd, data, piece)) {
            return false;
        }
        data += piece;
        size -= piece;
    }
    return true;
}

// pread leaves the file position alone, so every worker can share one descriptor. A read of 0 at
// end of file fails.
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

class Worker {
public:
    // Needs 8 MiB plus 2 MiB of buffers per worker. m_stream is set up per entry in Streamed.
    Worker(int archive, int root)
        : m_archive(archive),
          m_root(root),
          m_inflater(libdeflate_alloc_decompressor()),
          m_whole(new unsigned char[kWhole]),
          m_in(new unsigned char[kPiece]),
          m_out(new unsigned char[kPiece]) {}
    ~Worker() { libdeflate_free_decompressor(m_inflater); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool Write(const Entry& entry) {
        unsigned char header[30];
        if (!ReadAt(m_archive, entry.localHeader, sizeof header, header)) {
            return false;
        }
        // The fixed local header is 30 bytes, and its name and extra lengths sit at offsets 26 and
        // 28. With a header at 100, a 10-byte name and 4 extra bytes, the data starts at 144. The
        // local lengths are read because they may differ from the central ones.
        const std::uint64_t at = entry.localHeader + 30 + Little(header + 26, 2) + Little(header + 28, 2);
        const platform::FileDescriptor file(
            ::openat(m_root, entry.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        std::uint32_t crc = 0;
        const bool written = file.IsValid() && (entry.method == 0   ? Stored(entry, at, file.Get(), crc)
                                                : entry.method != 8 ? false
                                                : entry.size + entry.compressedSize <= kWhole
                                                    ? Whole(entry, at, file.Get(), crc)
                                                    : Streamed(entry, at, file.Get(), crc));
        // A file written whole but with a wrong CRC is still a failure.
        return written && crc == entry.crc;
    }

private:
    bool Stored(const Entry& entry, std::uint64_t at, int file, std::uint32_t& crc) {
        // A stored entry must have the same compressed and decoded size.
        if (entry.compressedSize != entry.size) {
            return false;
        }
        for (std::uint64_t done = 0; done < entry.size;) {
            const std::uint64_t piece = std::min(kPiece, entry.size - done);
            if (!ReadAt(m_archive, at + done, piece, m_in.get()) || !CheckAndWrite(file, m_in.get(), piece, crc)) {
                return false;
            }
            done += piece;
        }
        return true;
    }

    bool Whole(const Entry& entry, std::uint64_t at, int file, std::uint32_t& crc) {
        // Output fills the start of the buffer and the compressed input sits right after it. With
        // 5 MiB decoded and 2 MiB compressed, the input spans 5 to 7 MiB. The size test in Write
        // keeps both within kWhole.
        unsigned char* in = m_whole.get() + entry.size;
        std::size_t produced = 0;
        return ReadAt(m_archive, at, entry.compressedSize, in) &&
               libdeflate_deflate_decompress_ex(m_inflater, in, entry.compressedSize, m_whole.get(), entry.size,
                                                nullptr, &produced) == LIBDEFLATE_SUCCESS &&
               produced == entry.size && CheckAndWrite(file, m_whole.get(), entry.size, crc);
    }

    bool Streamed(const Entry& entry, std::uint64_t at, int file, std::uint32_t& crc) {
        // The state is reused across entries, so it is reset for each one.
        isal_inflate_init(&m_stream);
        std::uint64_t read = 0;
        std::uint64_t total = 0;
        while (m_stream.block_state != ISAL_BLOCK_FINISH) {
            // Refills only once the previous piece is used up, so no input is overwritten.
            if (m_stream.avail_in == 0 && read < entry.compressedSize) {
                const std::uint64_t piece = std::min(kPiece, entry.compressedSize - read);
                if (!ReadAt(m_archive, at + read, piece, m_in.get())) {
                    return false;
                }
                read += piece;
                m_stream.next_in = m_in.get();
                // A piece is at most 1 MiB, so it fits the 32-bit count.
                m_stream.avail_in = static_cast<std::uint32_t>(piece);
            }
            m_stream.next_out = m_out.get();
            m_stream.avail_out = kPiece;
            if (isal_inflate(&m_stream) < 0) {
                return false;
            }
            const std::uint64_t produced = kPiece - m_stream.avail_out;
            total += produced;
            // No output, no input left, everything read and the stream still unfinished means a
            // truncated stream, which would otherwise loop forever.
            if (!CheckAndWrite(file, m_out.get(), produced, crc) ||
                (produced == 0 && m_stream.avail_in == 0 && read == entry.compressedSize &&
                 m_stream.block_state != ISAL_BLOCK_FINISH)) {
                return false;
            }
        }
        // Also rejects a stream that ends before or after the declared size.
        return total == entry.size;
    }

    int m_archive;
    int m_root;
    libdeflate_decompressor* m_inflater;
    inflate_state m_stream;
    // Allocated once, so that each page is touched once: memory given back and taken
    // again costs a page fault per page.
    std::unique_ptr<unsigned char[]> m_whole;
    std::unique_ptr<unsigned char[]> m_in;
    std::unique_ptr<unsigned char[]> m_out;
};

}  // namespace

bool DecodeAndWriteAll(const std::string& archive, const std::string& folder, unsigned threads) {
    const platform::FileDescriptor file(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    // O_PATH is enough: the descriptor serves only as the base for mkdirat and openat.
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
    // Every folder exists before any worker starts, so workers never make folders.
    while (reader.Next(record)) {
        if (!MakeFolders(root.Get(), record.name, made)) {
            std::fprintf(stderr, "%s: cannot make its folders\n", record.name.c_str());
            return false;
        }
        // Names ending in a slash are folder entries: their folders are made and nothing is
        // written.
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
            // Large: ISA-L's state holds a window of 64 KiB.
            const auto worker = std::make_unique<Worker>(file.Get(), root.Get());
            // Each fetch of `next` hands one index to one worker. After a failure the others
            // finish the entry in hand and stop.
            for (std::size_t at = next++; at < files.size() && !failed; at = next++) {
                if (!worker->Write(files[at])) {
                    std::fprintf(stderr, "%s: cannot decode or write\n", files[at].name.c_str());
                    failed = true;
                }
            }
        });
    }
    // Joining before return keeps the archive and folder descriptors open for as long as any
    // worker uses them.
    for (std::thread& worker : workers) {
        worker.join();
    }
    return !failed;
}
