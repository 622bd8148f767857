#include "ArchiveExtractionFixture.h"

#include <filesystem>
#include <fstream>

#include "install/CGameRemoteConfig.h"

std::string SampleData(std::size_t size, unsigned seed) {
    static constexpr std::string_view kWords[] = {"velkar ", "entry ", "lorem ", "ipsum\n", "0x7f3a ", "data;"};
    std::string data(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (std::size_t at = 0; at < size;) {
        state = state * 1103515245u + 12345u;
        const std::string_view word = kWords[(state >> 16) % std::size(kWords)];
        const std::size_t take = std::min(word.size(), size - at);
        data.replace(at, take, word.substr(0, take));
        at += take;
    }
    return data;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

int ArchiveExtraction::Extract() {
    return CGameRemoteConfig::GetInstance()->OnUnzipFile(m_archive.c_str(), m_window.Dialog());
}

void ArchiveExtraction::ResetClient() {
    std::filesystem::remove_all(m_client);
    std::filesystem::create_directories(m_client);
    TakeReports();
}

void ArchiveExtraction::PatchAt(std::size_t offset, const std::string& bytes) {
    std::fstream file(m_archive, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
