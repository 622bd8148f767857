/*
 * Writes one zip entry's data to an output file, checking its length and CRC-32 as it goes. Stored
 * and deflate entries are read raw, either by pread on the archive descriptor or through libzip's
 * compressed stream. They are then decoded here: entries whose data fits are inflated in one pass
 * with libdeflate, and larger ones are streamed with isa-l in 1 MiB pieces. Other methods are left
 * to libzip. The shared buffer and the streaming state are made on first use and reused, so one
 * decoder serves a whole extraction, one entry at a time.
 */
#include "install/extraction/EntryDecoder.h"

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <isa-l/igzip_lib.h>

#include "install/extraction/CentralDirectory.h"

namespace {

// The stride of streamed data: long enough for few calls, short enough that each piece
// is still in cache when it is checked and written.
constexpr std::size_t kChunk = 1u << 20;

ExtractionFault Damaged() { return ExtractionFault::OfArchive("data is damaged"); }
ExtractionFault EndsEarly() { return ExtractionFault::OfArchive("data ends before its declared size"); }
ExtractionFault TooLong() { return ExtractionFault::OfArchive("data is longer than its declared size"); }
ExtractionFault CrcDiffers() { return ExtractionFault::OfArchive("CRC does not match"); }
ExtractionFault StoredSizesDiffer() { return ExtractionFault::OfArchive("stored data and its declared size differ"); }

// How much longer than the directory's the local header's extra field is read at first;
// Info-ZIP's time and Unix fields take 28 bytes there.
constexpr std::uint64_t kExtraGuess = 64;

// Reads up to `size` bytes at `offset`, fewer only at the end of the file; false, with
// errno set, when a read fails.
bool ReadUpTo(int file, std::uint64_t offset, std::uint64_t size, char* to, std::uint64_t& got) {
    // Interrupted reads are retried. A zero read means the end of the file: it returns true with
    // got short, and the caller must check got.
    got = 0;
    while (got < size) {
        const ssize_t read = ::pread(file, to + got, size - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            return false;
        }
        if (read == 0) {
            return true;
        }
        got += static_cast<std::uint64_t>(read);
    }
    return true;
}

// Checks and writes data already decoded, piece by piece while each is in cache.
ExtractionFault CheckAndWrite(const char* data, std::size_t size, std::uint32_t& crc,
                              const EntryDecoder::Output& out) {
    // crc is carried in and out, so successive calls build the CRC of the whole entry from a start
    // of 0.
    for (std::size_t at = 0; at < size;) {
        const std::size_t take = std::min(kChunk, size - at);
        crc = libdeflate_crc32(crc, data + at, take);
        if (!out.file.WriteAll(data + at, take)) {
            return ExtractionFault::OfPlacing(out.path, errno);
        }
        at += take;
    }
    return {};
}

}  // namespace

EntryDecoder::EntryDecoder(std::string archivePath)
    : m_archivePath(std::move(archivePath)), m_inflater(libdeflate_alloc_decompressor()) {}

// Made on the first entry that needs it and kept for the decoder's life. Streamed uses its first
// two kChunk pieces, one for input and one for output.
char* EntryDecoder::Buffer() {
    if (!m_buffer) {
        m_buffer.reset(new char[kBufferBytes]);
    }
    return m_buffer.get();
}

bool EntryDecoder::RawData::Read(char* to, std::uint64_t size) {
    while (size > 0) {
        // Reads through libzip when an entry is open, otherwise with pread at m_offset; only pread
        // is retried on EINTR.
        const zip_int64_t got = m_entry ? zip_fread(m_entry, to, size)
                                        : ::pread(m_file, to, size, static_cast<off_t>(m_offset));
        if (got < 0 && !m_entry && errno == EINTR) {
            continue;
        }
        // A zero read means the data ends early. m_error keeps errno only for a failed pread, so
        // Fault can tell a system error from a short archive.
        if (got <= 0) {
            m_error = got < 0 && !m_entry ? errno : 0;
            return false;
        }
        to += got;
        size -= static_cast<std::uint64_t>(got);
        m_offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

ExtractionFault EntryDecoder::RawData::Fault(const std::string& archivePath) const {
    if (m_entry) {
        return ExtractionFault::OfLibzip(archivePath, zip_file_get_error(m_entry));
    }
    return m_error != 0 ? ExtractionFault::OfSystem(archivePath, m_error)
                        : ExtractionFault::OfArchive("data goes past the end of the archive");
}

bool EntryDecoder::ReadsRaw(const ExtractionJob& job) {
    return job.method == ZIP_CM_STORE || job.method == ZIP_CM_DEFLATE;
}

ExtractionFault EntryDecoder::Write(int archiveFile, const ExtractionJob& job, const Output& out) {
    if (!ReadsRaw(job)) {
        return ExtractionFault::OfArchive(fmt::format("compression method {} is not supported", job.method));
    }
    const bool stored = job.method == ZIP_CM_STORE;
    // Where the compressed bytes go in the buffer: after the inflated ones.
    const std::uint64_t at = stored ? 0 : job.size;
    // The local header's name is the directory's; its extra field may be longer.
    const std::uint64_t guess = CentralDirectory::kLocalHeaderSize + job.path.size() + kExtraGuess;
    std::optional<std::uint64_t> dataOffset;
    // The comparisons are ordered so that no subtraction can wrap: at is checked first. Deflate
    // without a libdeflate decompressor, or data too large for the buffer, reads only the header.
    if ((stored || m_inflater) && at <= kBufferBytes && guess + job.compressedSize <= kBufferBytes - at) {
        char* in = Buffer() + at;
        std::uint64_t got = 0;
        if (!ReadUpTo(archiveFile, job.localHeader, guess + job.compressedSize, in, got)) {
            return ExtractionFault::OfSystem(m_archivePath, errno);
        }
        // When the local extra field is no longer than guessed, the data is already in the buffer
        // and is decoded with no second read. Otherwise the data offset found here is reused. No
        // header, or fewer than 30 bytes got, gives no offset.
        const std::optional<std::uint64_t> after = CentralDirectory::DataAfter(std::string_view(in, got));
        if (after && *after + job.compressedSize <= got) {
            return FromBuffer(in + *after, job, out);
        }
        if (after) {
            dataOffset = job.localHeader + *after;
        }
    } else {
        dataOffset = CentralDirectory::DataOffset(archiveFile, job.localHeader);
    }
    if (!dataOffset) {
        return ExtractionFault::OfArchive("no local header where the directory places it");
    }
    RawData raw(archiveFile, *dataOffset);
    return WriteRaw(raw, job, out);
}

ExtractionFault EntryDecoder::Write(zip_t* archive, const ExtractionJob& job, const Output& out) {
    if (!ReadsRaw(job)) {
        return ByLibrary(archive, job, out);
    }
    // ZIP_FL_COMPRESSED makes libzip hand back the raw bytes, so they are decoded here just as on
    // the pread path.
    const ZipEntryReader entry(zip_fopen_index(archive, job.index, ZIP_FL_COMPRESSED));
    if (!entry) {
        return ExtractionFault::OfLibzip(m_archivePath, zip_get_error(archive));
    }
    RawData raw(entry.get());
    return WriteRaw(raw, job, out);
}

ExtractionFault EntryDecoder::WriteRaw(RawData& raw, const ExtractionJob& job, const Output& out) {
    if (job.method == ZIP_CM_STORE) {
        return Stored(raw, job, out);
    }
    // Takes the one-pass path when the output and the input fit in the buffer together; the
    // subtraction form avoids overflow on huge sizes.
    if (m_inflater && job.size <= kBufferBytes && job.compressedSize <= kBufferBytes - job.size) {
        return Whole(raw, job, out);
    }
    return Streamed(raw, job, out);
}

ExtractionFault EntryDecoder::FromBuffer(const char* data, const ExtractionJob& job, const Output& out) {
    if (job.method == ZIP_CM_DEFLATE) {
        return Inflate(data, job, out);
    }
    if (job.compressedSize != job.size) {
        return StoredSizesDiffer();
    }
    std::uint32_t crc = 0;
    if (ExtractionFault fault = CheckAndWrite(data, job.size, crc, out); fault.IsFault()) {
        return fault;
    }
    return crc == job.crc ? ExtractionFault() : CrcDiffers();
}

ExtractionFault EntryDecoder::Whole(RawData& raw, const ExtractionJob& job, const Output& out) {
    // Same layout as in Write: the input goes after job.size bytes of output space.
    char* in = Buffer() + job.size;
    if (!raw.Read(in, job.compressedSize)) {
        return raw.Fault(m_archivePath);
    }
    return Inflate(in, job, out);
}

ExtractionFault EntryDecoder::Inflate(const char* data, const ExtractionJob& job, const Output& out) {
    char* output = Buffer();
    std::size_t produced = 0;
    // Decodes in one call into exactly job.size bytes, before anything is written, so damaged data
    // writes nothing. Output beyond that gives INSUFFICIENT_SPACE and TooLong. Shorter output is
    // caught below: a declared 100 that inflates to 90 fails with EndsEarly.
    switch (libdeflate_deflate_decompress_ex(m_inflater.get(), data, job.compressedSize, output, job.size, nullptr,
                                             &produced)) {
    case LIBDEFLATE_SUCCESS:
        break;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
        return TooLong();
    default:
        return Damaged();
    }
    if (produced != job.size) {
        return EndsEarly();
    }
    std::uint32_t crc = 0;
    if (ExtractionFault fault = CheckAndWrite(output, produced, crc, out); fault.IsFault()) {
        return fault;
    }
    return crc == job.crc ? ExtractionFault() : CrcDiffers();
}

ExtractionFault EntryDecoder::Streamed(RawData& raw, const ExtractionJob& job, const Output& out) {
    if (!m_streamer) {
        m_streamer = std::make_unique<inflate_state>();
    }
    inflate_state& stream = *m_streamer;
    // Reset for every entry, because the state is reused.
    isal_inflate_init(&stream);
    char* in = Buffer();
    char* output = in + kChunk;
    std::uint64_t unread = job.compressedSize;
    std::uint64_t total = 0;
    std::uint32_t crc = 0;
    for (;;) {
        // New input is read only when the last piece is used up; isal keeps its place in next_in
        // between calls.
        if (stream.avail_in == 0 && unread > 0) {
            const std::uint64_t take = std::min<std::uint64_t>(kChunk, unread);
            if (!raw.Read(in, take)) {
                return raw.Fault(m_archivePath);
            }
            unread -= take;
            stream.next_in = reinterpret_cast<std::uint8_t*>(in);
            stream.avail_in = static_cast<std::uint32_t>(take);
        }
        stream.next_out = reinterpret_cast<std::uint8_t*>(output);
        // Each call decodes into a fresh output piece, which is checked and written before the
        // next call overwrites it.
        stream.avail_out = kChunk;
        if (isal_inflate(&stream) < 0) {
            return Damaged();
        }
        const std::size_t produced = kChunk - stream.avail_out;
        total += produced;
        // Checked before writing, so no byte past the declared size reaches the file.
        if (total > job.size) {
            return TooLong();
        }
        if (ExtractionFault fault = CheckAndWrite(output, produced, crc, out); fault.IsFault()) {
            return fault;
        }
        // The deflate stream has ended: only now are the size and the CRC compared. Compressed
        // bytes left unread are ignored.
        if (stream.block_state == ISAL_BLOCK_FINISH) {
            if (total != job.size) {
                return EndsEarly();
            }
            return crc == job.crc ? ExtractionFault() : CrcDiffers();
        }
        // No data left while the stream goes on: the entry ends early.
        if (produced == 0 && stream.avail_in == 0 && unread == 0) {
            return EndsEarly();
        }
    }
}

ExtractionFault EntryDecoder::Stored(RawData& raw, const ExtractionJob& job, const Output& out) {
    // A stored entry's bytes are its contents, so both sizes must agree. It is read and written in
    // kChunk pieces.
    if (job.compressedSize != job.size) {
        return StoredSizesDiffer();
    }
    char* buffer = Buffer();
    std::uint32_t crc = 0;
    for (std::uint64_t left = job.size; left > 0;) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, left));
        if (!raw.Read(buffer, take)) {
            return raw.Fault(m_archivePath);
        }
        if (ExtractionFault fault = CheckAndWrite(buffer, take, crc, out); fault.IsFault()) {
            return fault;
        }
        left -= take;
    }
    return crc == job.crc ? ExtractionFault() : CrcDiffers();
}

ExtractionFault EntryDecoder::ByLibrary(zip_t* archive, const ExtractionJob& job, const Output& out) {
    // Flags 0 let libzip decompress the entry itself.
    const ZipEntryReader entry(zip_fopen_index(archive, job.index, 0));
    if (!entry) {
        return ExtractionFault::OfLibzip(m_archivePath, zip_get_error(archive));
    }
    char* buffer = Buffer();
    std::uint64_t total = 0;
    for (;;) {
        // libzip checks the CRC once the data is read to its end, and answers -1 when
        // it does not match; data that ends early is caught by the size below.
        const zip_int64_t got = zip_fread(entry.get(), buffer, kChunk);
        if (got < 0) {
            return ExtractionFault::OfLibzip(m_archivePath, zip_file_get_error(entry.get()));
        }
        if (got == 0) {
            return total == job.size ? ExtractionFault() : EndsEarly();
        }
        total += static_cast<std::uint64_t>(got);
        // Checked before the write, so nothing beyond the declared size is written.
        if (total > job.size) {
            return TooLong();
        }
        if (!out.file.WriteAll(buffer, static_cast<std::size_t>(got))) {
            return ExtractionFault::OfPlacing(out.path, errno);
        }
    }
}
