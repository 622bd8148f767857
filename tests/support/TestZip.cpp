#include "support/TestZip.h"

#include <fstream>
#include <sstream>
#include <minizip/zip.h>
#include <stdexcept>
#include <zlib.h>

void WriteTestZip(const std::string& path, const std::vector<TestZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        throw std::runtime_error("zipOpen64 failed: " + path);
    }
    for (const TestZipEntry& entry : entries) {
        zip_fileinfo info{};
        // Version made by: host in the high byte (3: Unix, 0: MS-DOS), zip format 2.0 below.
        uLong madeBy = 20;
        if (entry.unixMode != 0) {
            madeBy |= 3u << 8;
            info.external_fa = static_cast<uLong>(entry.unixMode) << 16;
        }
        const int method = entry.stored ? 0 : Z_DEFLATED;
        const int level = entry.stored ? 0 : Z_DEFAULT_COMPRESSION;
        if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                    nullptr, method, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) !=
                ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("cannot add zip entry " + entry.name);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        throw std::runtime_error("zipClose failed: " + path);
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
