#include "testkit/ZipWriter.h"

#include <zip.h>

#include <algorithm>
#include <stdexcept>

#include "testkit/FileBytes.h"

namespace {

// libzip writes no file for an archive without entries: the end record alone is one.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};
// Every entry's time: 2020-03-15 12:08:02 UTC. With one fixed time an archive's bytes
// depend on its entries alone, so a test can count the bytes a patch changes; 8 minutes
// past the hour keeps both bytes of its MS-DOS time from being '@' or NUL in any time zone.
constexpr time_t kEntryTime = 1584274082;

}  // namespace

// The state of one generated entry, owned by its libzip source.
struct ZipWriter::Generated {
    std::uint64_t size;
    std::uint64_t made = 0;
    Generator generate;
    zip_error_t error;

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto* self = static_cast<Generated*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // The generator runs once, from the start.
            if (self->made != 0) {
                zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
            }
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t take = std::min<zip_uint64_t>(length, self->size - self->made);
            self->generate(static_cast<char*>(data), static_cast<std::size_t>(take));
            self->made += take;
            return static_cast<zip_int64_t>(take);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = self->size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&self->error);
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

ZipWriter::ZipWriter(const std::string& path, int deflateLevel) : m_path(path), m_deflateLevel(deflateLevel) {
    int error = 0;
    m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip) {
        throw std::runtime_error("zip_open failed: " + path);
    }
}

ZipWriter::~ZipWriter() {
    if (m_zip) {
        zip_discard(m_zip);
    }
}

void ZipWriter::Add(ZipEntry entry) {
    // The data stays here until zip_close has written it.
    const std::string& data = m_data.emplace_back(std::move(entry.data));
    Place(entry, zip_source_buffer(m_zip, data.data(), data.size(), 0));
}

void ZipWriter::AddGenerated(const ZipEntry& entry, std::uint64_t size, Generator generate) {
    auto* state = new Generated{size, 0, std::move(generate), {}};
    zip_error_init(&state->error);
    zip_source_t* data = zip_source_function(m_zip, &Generated::Callback, state);
    if (!data) {
        zip_error_fini(&state->error);
        delete state;
    }
    Place(entry, data);
}

void ZipWriter::Place(const ZipEntry& entry, zip_source_t* data) {
    const zip_int64_t index = data ? zip_file_add(m_zip, entry.name.c_str(), data, ZIP_FL_ENC_RAW) : -1;
    if (index < 0) {
        zip_source_free(data);
    }
    const bool unix = entry.unixMode != 0;
    if (index < 0 ||
        zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index),
                                 entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 entry.stored ? 0 : static_cast<zip_uint32_t>(m_deflateLevel)) != 0 ||
        zip_file_set_external_attributes(m_zip, static_cast<zip_uint64_t>(index), 0,
                                         unix ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS,
                                         unix ? entry.unixMode << 16 : 0) != 0 ||
        zip_file_set_mtime(m_zip, static_cast<zip_uint64_t>(index), kEntryTime, 0) != 0) {
        throw std::runtime_error("cannot add zip entry " + entry.name);
    }
    ++m_entries;
}

void ZipWriter::Close() {
    if (m_entries == 0) {
        zip_discard(m_zip);
        m_zip = nullptr;
        WriteFileBytes(m_path, std::string(kEmptyArchive, sizeof kEmptyArchive));
        return;
    }
    if (zip_close(m_zip) != 0) {
        const std::string reason = zip_strerror(m_zip);
        throw std::runtime_error("zip_close failed: " + m_path + ": " + reason);
    }
    m_zip = nullptr;
    m_data.clear();
}
