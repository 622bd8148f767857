/*
 * Helpers for the extraction tests. They make repeatable sample data and pull the ERROR and INFO
 * messages out of the log text. ArchiveExtraction's methods run OnUnzipFile on m_archive with the
 * fixture's dialog, optionally under a lowered descriptor limit, empty the client folder between
 * cases, and overwrite archive bytes in place.
 */
#include "ArchiveExtractionFixture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "install/CGameRemoteConfig.h"

// The same size and seed always give the same bytes, so a test can rebuild the expected content by
// calling this again.
std::string SampleData(std::size_t size, unsigned seed) {
    static constexpr std::string_view kWords[] = {"velkar ", "entry ", "lorem ", "ipsum\n", "0x7f3a ", "data;"};
    std::string data(size, '\0');
    // The seed is mixed into the starting state, so seed 0 starts at state 1 and nearby seeds
    // start far apart.
    unsigned state = seed * 2654435761u + 1;
    for (std::size_t at = 0; at < size;) {
        state = state * 1103515245u + 12345u;
        // Bits 16 and up of the state choose the word, because the low bits of such a generator
        // vary poorly.
        const std::string_view word = kWords[(state >> 16) % std::size(kWords)];
        // The last word is cut to fit: with 3 bytes left and a 7-byte word, only its first 3 bytes
        // are written, so the result is exactly size long.
        const std::size_t take = std::min(word.size(), size - at);
        data.replace(at, take, word.substr(0, take));
        at += take;
    }
    return data;
}

std::vector<std::string> ErrorLines(const std::string& log) {
    std::vector<std::string> lines;
    // [time][ERROR][function::line][message]
    for (std::size_t at = log.find("[ERROR]["); at != std::string::npos; at = log.find("[ERROR][", at + 1)) {
        // Eight characters skip "[ERROR][". The next "][" closes the function::line field, and the
        // message runs from there to the "]\n" that ends the line.
        const std::size_t begin = log.find("][", at + 8) + 2;
        lines.push_back(log.substr(begin, log.find("]\n", begin) - begin));
    }
    return lines;
}

std::vector<std::string> ExtractionInfoLines(const std::string& log) {
    std::vector<std::string> lines;
    // [time][INFO][CGameRemoteConfig::OnUnzipFile::line] message
    constexpr std::string_view kStart = "[INFO][CGameRemoteConfig::OnUnzipFile::";
    for (std::size_t at = log.find(kStart); at != std::string::npos; at = log.find(kStart, at + 1)) {
        // The INFO message follows the "] " after the line number and runs to the end of its line.
        const std::size_t begin = log.find("] ", at + kStart.size()) + 2;
        lines.push_back(log.substr(begin, log.find('\n', begin) - begin));
    }
    return lines;
}

int ArchiveExtraction::Extract() {
    return CGameRemoteConfig::GetInstance()->OnUnzipFile(m_archive.c_str(), m_window.Dialog());
}

// Returns -1 and records a test failure when the limit cannot be read or set. Only the soft limit
// is lowered, and the original is restored once the extraction returns.
int ArchiveExtraction::ExtractWithDescriptorLimit(rlim_t descriptors) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        ADD_FAILURE() << "getrlimit: " << std::strerror(errno);
        return -1;
    }
    const rlimit original = limit;
    limit.rlim_cur = descriptors;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        ADD_FAILURE() << "setrlimit: " << std::strerror(errno);
        return -1;
    }
    const int result = Extract();
    ::setrlimit(RLIMIT_NOFILE, &original);
    return result;
}

void ArchiveExtraction::ResetClient() {
    std::filesystem::remove_all(m_client);
    std::filesystem::create_directories(m_client);
    // Discards the reports left by earlier extractions, so the next TakeReports sees only the
    // coming run.
    TakeReports();
}

void ArchiveExtraction::PatchAt(std::size_t offset, const std::string& bytes) {
    // Opening for both input and output keeps the file from being truncated, so only the patched
    // bytes change.
    std::fstream file(m_archive, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
