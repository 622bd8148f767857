/*
 * Builds zip archives for tests and later patches their bytes in place.
 */
#include "support/TestZip.h"

#include <stdexcept>

#include "testkit/FileBytes.h"

void WriteTestZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    ZipWriter zip(path);
    for (const ZipEntry& entry : entries) {
        zip.Add(entry);
    }
    zip.Close();
}

int PatchTestFile(const std::string& path, std::string_view from, std::string_view to) {
    // Equal lengths keep every offset inside the archive valid. An empty `from` would match at
    // every position.
    if (from.size() != to.size() || from.empty()) {
        throw std::invalid_argument("patch must keep the length");
    }
    std::string bytes = ReadFileBytes(path);
    int count = 0;
    // Each search resumes one byte after the previous match, on the already patched text.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
        bytes.replace(at, to.size(), to);
        ++count;
    }
    WriteFileBytes(path, bytes);
    return count;
}
