// Turns one archive entry into the bytes of its file. Stored and deflate entries are
// read raw from the archive and checked here: a deflate entry that fits the buffer
// whole is inflated in one call (libdeflate, about twice zlib's speed), a larger one
// streams through the buffer (ISA-L's inflate, near libdeflate's speed where zlib's is
// half of it: memory does not grow with the entry); entries in other methods are
// decoded by libzip. An entry that
// fits the buffer together with its local header is read with that header in one go.
// Every path fails alike on damaged data, data shorter or longer than declared, and a
// CRC that does not match, and tells which. One decoder per worker thread.
#pragma once

#include <cstddef>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <memory>
#include <string>

#include "install/extraction/ExtractionFault.h"
#include "install/extraction/ExtractionJob.h"
#include "install/extraction/ZipArchive.h"
#include "platform/FileDescriptor.h"

class EntryDecoder {
public:
    // Where an entry's bytes go: its file, and the path it gets, which names it when a
    // write fails.
    struct Output {
        const platform::FileDescriptor& file;
        const std::string& path;
    };

    // The buffer of one decoder. A deflate entry goes whole through it when its size
    // and its compressed size together fit; with at most 8 workers, the buffers add at
    // most 64 MiB to an extraction.
    static constexpr std::size_t kBufferBytes = 8u << 20;

    // `archivePath` names the archive when reading it fails.
    explicit EntryDecoder(std::string archivePath);

    // Whether Write can take the entry's bytes straight from the archive file.
    static bool ReadsRaw(const ExtractionJob& job);

    // No fault when the entry's data was read to its end, came to the declared size and
    // CRC, and was written to the output. The first form reads the local header and the
    // compressed bytes of a stored or deflate entry from `archiveFile`.
    ExtractionFault Write(int archiveFile, const ExtractionJob& job, const Output& out);
    ExtractionFault Write(zip_t* archive, const ExtractionJob& job, const Output& out);

private:
    // An entry's compressed bytes, in order: from the archive file or through libzip.
    class RawData {
    public:
        RawData(int file, std::uint64_t offset) : m_file(file), m_offset(offset) {}
        explicit RawData(zip_file_t* entry) : m_entry(entry) {}
        bool Read(char* to, std::uint64_t size);
        // Why the last Read failed.
        ExtractionFault Fault(const std::string& archivePath) const;

    private:
        int m_file = -1;
        std::uint64_t m_offset = 0;
        zip_file_t* m_entry = nullptr;
        int m_error = 0;  // of the failed pread; 0: the file ended
    };

    ExtractionFault WriteRaw(RawData& raw, const ExtractionJob& job, const Output& out);
    // The entry's compressed bytes already in the buffer, at `data`.
    ExtractionFault FromBuffer(const char* data, const ExtractionJob& job, const Output& out);
    ExtractionFault Whole(RawData& raw, const ExtractionJob& job, const Output& out);
    ExtractionFault Inflate(const char* data, const ExtractionJob& job, const Output& out);
    ExtractionFault Streamed(RawData& raw, const ExtractionJob& job, const Output& out);
    ExtractionFault Stored(RawData& raw, const ExtractionJob& job, const Output& out);
    ExtractionFault ByLibrary(zip_t* archive, const ExtractionJob& job, const Output& out);
    // Allocated at first use and never cleared, so a decoder that only sees small
    // entries touches only the pages they need.
    char* Buffer();

    struct FreeInflater {
        void operator()(libdeflate_decompressor* inflater) const { libdeflate_free_decompressor(inflater); }
    };
    std::string m_archivePath;
    std::unique_ptr<char[]> m_buffer;
    std::unique_ptr<libdeflate_decompressor, FreeInflater> m_inflater;
    std::unique_ptr<inflate_state> m_streamer;  // made at the first entry that streams
};
