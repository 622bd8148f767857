/*
 * Writes one entry's decoded data into an open file and checks it against the job's size and CRC.
 * Stored and deflate entries are read as raw compressed bytes, either with pread from the archive
 * file or through a libzip handle opened for compressed reading. Deflate data goes to libdeflate
 * in one call when input and output together fit the decoder's buffer, and to zlib's streaming
 * inflate in 1 MiB chunks otherwise. Other methods rely on libzip's own decoding. The buffer is
 * allocated at first use and reused for every later entry.
 */
#include "install/EntryDecoder.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <zlib.h>

namespace {

// The stride of streamed data: long enough for few calls, short enough that each piece
// is still in cache when it is checked and written.
constexpr std::size_t kChunk = 1u << 20;

// Checks and writes data already decoded, piece by piece while each is in cache.
bool CheckAndWrite(const char* data, std::size_t size, std::uint32_t& crc, const platform::FileDescriptor& file) {
    // `crc` carries across calls, so a caller that starts at 0 and calls once per piece ends with
    // the CRC of all pieces. A failed write stops at once.
    for (std::size_t at = 0; at < size;) {
        const std::size_t take = std::min(kChunk, size - at);
        crc = libdeflate_crc32(crc, data + at, take);
        if (!file.WriteAll(data + at, take)) {
            return false;
        }
        at += take;
    }
    return true;
}

class RawInflate {
public:
    // -MAX_WBITS selects raw deflate with no zlib header or trailer, as zip stores it. m_ready
    // records whether init succeeded, so the destructor calls inflateEnd only in that case.
    RawInflate() { m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~RawInflate() {
        if (m_ready) {
            inflateEnd(&m_stream);
        }
    }
    // Copies are deleted because two copies would both end the same stream.
    RawInflate(const RawInflate&) = delete;
    RawInflate& operator=(const RawInflate&) = delete;

    bool IsReady() const { return m_ready; }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

}  // namespace

EntryDecoder::EntryDecoder() : m_inflater(libdeflate_alloc_decompressor()) {}

// Allocated on the first call rather than in the constructor, so a decoder that never writes holds
// no buffer. The same kBufferBytes block then serves each later entry.
char* EntryDecoder::Buffer() {
    if (!m_buffer) {
        m_buffer.reset(new char[kBufferBytes]);
    }
    return m_buffer.get();
}

// Reads exactly `size` bytes and advances m_offset, so the next call continues where this one
// stopped. Zero bytes (the data ended early) or an error returns false. Only the pread path
// retries after EINTR.
bool EntryDecoder::RawData::Read(char* to, std::uint64_t size) {
    while (size > 0) {
        const zip_int64_t got = m_entry ? zip_fread(m_entry, to, size)
                                        : ::pread(m_file, to, size, static_cast<off_t>(m_offset));
        if (got < 0 && !m_entry && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        to += got;
        size -= static_cast<std::uint64_t>(got);
        m_offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool EntryDecoder::ReadsRaw(const ExtractionJob& job) {
    return job.method == ZIP_CM_STORE || job.method == ZIP_CM_DEFLATE;
}

// Only stored and deflate entries can be decoded from a raw offset; any other method returns false
// with nothing written.
bool EntryDecoder::Write(int archiveFile, std::uint64_t dataOffset, const ExtractionJob& job,
                         const platform::FileDescriptor& file) {
    RawData raw(archiveFile, dataOffset);
    return ReadsRaw(job) && WriteRaw(raw, job, file);
}

bool EntryDecoder::Write(zip_t* archive, const ExtractionJob& job, const platform::FileDescriptor& file) {
    if (!ReadsRaw(job)) {
        return ByLibrary(archive, job, file);
    }
    // ZIP_FL_COMPRESSED makes libzip hand over the bytes as stored, so decoding and CRC checks
    // happen here, the same as on the pread path.
    const ZipEntryReader entry(zip_fopen_index(archive, job.index, ZIP_FL_COMPRESSED));
    if (!entry) {
        return false;
    }
    RawData raw(entry.get());
    return WriteRaw(raw, job, file);
}

bool EntryDecoder::WriteRaw(RawData& raw, const ExtractionJob& job, const platform::FileDescriptor& file) {
    if (job.method == ZIP_CM_STORE) {
        return Stored(raw, job, file);
    }
    // Whole needs size + compressedSize bytes of buffer. The test is written as compressedSize <=
    // kBufferBytes - size, after size <= kBufferBytes, so the sum cannot overflow. Without a
    // libdeflate decompressor, every deflate entry is streamed.
    if (m_inflater && job.size <= kBufferBytes && job.compressedSize <= kBufferBytes - job.size) {
        return Whole(raw, job, file);
    }
    return Streamed(raw, job, file);
}

bool EntryDecoder::Whole(RawData& raw, const ExtractionJob& job, const platform::FileDescriptor& file) {
    char* out = Buffer();
    // Output takes the first job.size bytes and the compressed input the bytes right after them,
    // so both share one buffer.
    char* in = out + job.size;
    std::size_t produced = 0;
    if (!raw.Read(in, job.compressedSize) ||
        libdeflate_deflate_decompress_ex(m_inflater.get(), in, job.compressedSize, out, job.size, nullptr,
                                         &produced) != LIBDEFLATE_SUCCESS ||
        produced != job.size) {
        return false;
    }
    // The data is written before its CRC is compared, so on a mismatch the file already holds it;
    // the false result is what marks the file unusable.
    std::uint32_t crc = 0;
    return CheckAndWrite(out, produced, crc, file) && crc == job.crc;
}

bool EntryDecoder::Streamed(RawData& raw, const ExtractionJob& job, const platform::FileDescriptor& file) {
    RawInflate inflater;
    if (!inflater.IsReady()) {
        return false;
    }
    z_stream& stream = inflater.Stream();
    // The first kChunk bytes of the buffer take input and the next kChunk take output.
    char* in = Buffer();
    char* out = in + kChunk;
    std::uint64_t unread = job.compressedSize;
    std::uint64_t total = 0;
    std::uint32_t crc = 0;
    for (;;) {
        // Input is refilled only once zlib has consumed all of it, since one input chunk may fill
        // several output chunks.
        if (stream.avail_in == 0) {
            const std::uint64_t take = std::min<std::uint64_t>(kChunk, unread);
            // No data left while the stream goes on: the entry ends early.
            if (take == 0 || !raw.Read(in, take)) {
                return false;
            }
            unread -= take;
            stream.next_in = reinterpret_cast<Bytef*>(in);
            stream.avail_in = static_cast<uInt>(take);
        }
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = kChunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            return false;
        }
        const std::size_t produced = kChunk - stream.avail_out;
        total += produced;
        // Checking the running total after each chunk stops an entry that inflates past its stated
        // size before more than one extra chunk is written.
        if (total > job.size || !CheckAndWrite(out, produced, crc, file)) {
            return false;
        }
        // Success needs the stream's end, the exact size and the matching CRC together.
        if (result == Z_STREAM_END) {
            return total == job.size && crc == job.crc;
        }
    }
}

bool EntryDecoder::Stored(RawData& raw, const ExtractionJob& job, const platform::FileDescriptor& file) {
    // A stored entry's bytes are its content, so both sizes must agree before anything is read.
    if (job.compressedSize != job.size) {
        return false;
    }
    char* buffer = Buffer();
    std::uint32_t crc = 0;
    for (std::uint64_t left = job.size; left > 0;) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, left));
        if (!raw.Read(buffer, take) || !CheckAndWrite(buffer, take, crc, file)) {
            return false;
        }
        left -= take;
    }
    return crc == job.crc;
}

bool EntryDecoder::ByLibrary(zip_t* archive, const ExtractionJob& job, const platform::FileDescriptor& file) {
    // Flag 0 asks libzip to decompress the entry itself rather than return raw bytes.
    const ZipEntryReader entry(zip_fopen_index(archive, job.index, 0));
    if (!entry) {
        return false;
    }
    char* buffer = Buffer();
    std::uint64_t total = 0;
    for (;;) {
        // libzip checks the CRC once the data is read to its end, and answers -1 when
        // it does not match; data that ends early is caught by the size below.
        const zip_int64_t got = zip_fread(entry.get(), buffer, kChunk);
        if (got <= 0) {
            return got == 0 && total == job.size;
        }
        total += static_cast<std::uint64_t>(got);
        if (!file.WriteAll(buffer, static_cast<std::size_t>(got))) {
            return false;
        }
    }
}
