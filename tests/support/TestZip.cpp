#include "support/TestZip.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <zip.h>

namespace {

// libzip writes no file for an archive without entries: the end record alone is one.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

}  // namespace

void WriteTestZip(const std::string& path, const std::vector<TestZipEntry>& entries) {
    if (entries.empty()) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(kEmptyArchive, sizeof kEmptyArchive);
        return;
    }
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        throw std::runtime_error("zip_open failed: " + path);
    }
    for (const TestZipEntry& entry : entries) {
        // The data stays with the caller until zip_close has written it.
        zip_source_t* data = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = data ? zip_file_add(zip, entry.name.c_str(), data, ZIP_FL_ENC_RAW) : -1;
        if (index < 0) {
            zip_source_free(data);
        }
        // Made on Unix with the given mode, else on MS-DOS with no attributes.
        const bool unix = entry.unixMode != 0;
        if (index < 0 ||
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                             unix ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS,
                                             unix ? entry.unixMode << 16 : 0) != 0) {
            zip_discard(zip);
            throw std::runtime_error("cannot add zip entry " + entry.name);
        }
    }
    if (zip_close(zip) != 0) {
        const std::string reason = zip_strerror(zip);
        zip_discard(zip);
        throw std::runtime_error("zip_close failed: " + path + ": " + reason);
    }
}

int PatchTestFile(const std::string& path, std::string_view from, std::string_view to) {
    if (from.size() != to.size() || from.empty()) {
        throw std::invalid_argument("patch must keep the length");
    }
    std::ostringstream read;
    read << std::ifstream(path, std::ios::binary).rdbuf();
    std::string bytes = read.str();
    int count = 0;
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
        bytes.replace(at, to.size(), to);
        ++count;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return count;
}
