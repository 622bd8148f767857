#include "install/resume/ResumeState.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "foundation/LauncherContext.h"
#include "install/InstallState.h"
#include "platform/FileDescriptor.h"

namespace {

// The reader's line buffer: a line of this many characters or more ends the reading.
constexpr std::size_t kLineLimit = 100;

enum class LineRead { Line, End, TooLong };

// One line without its end; a CR before the LF is dropped, as a text-mode read does.
// Never holds more than kLineLimit + 1 characters, whatever the input.
LineRead ReadStateLine(std::istream& in, std::string& line) {
    using Traits = std::istream::traits_type;
    line.clear();
    Traits::int_type c = Traits::eof();
    bool readAny = false;
    while ((c = in.get()) != Traits::eof()) {
        readAny = true;
        if (c == '\n') {
            break;
        }
        line.push_back(Traits::to_char_type(c));
        if (line.size() > kLineLimit) {
            return LineRead::TooLong;
        }
    }
    if (!readAny) {
        return LineRead::End;
    }
    if (c == '\n' && !line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line.size() >= kLineLimit ? LineRead::TooLong : LineRead::Line;
}

// The worker and the UI thread both write the file; one writer at a time, each writing
// what the counters and the identity hold at that moment, keeps the file in step with
// the archive bytes.
std::mutex& g_csStateFile = *new std::mutex;

// Only the first lines are ever read; a file far larger than any state is cut here.
constexpr std::size_t kReadLimit = 64 * 1024;

// False with errno set when the file could not be written whole.
bool WriteStateFile(const std::string& text) {
    platform::FileDescriptor out(::open(ResumeStatePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return out.IsValid() && out.WriteAll(text.data(), text.size()) && out.Close();
}

std::string ReadStateFile() {
    platform::FileDescriptor in(::open(ResumeStatePath().c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!in.IsValid()) {
        return text;
    }
    char block[4096];
    while (text.size() < kReadLimit) {
        const ssize_t got = ::read(in.Get(), block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
    return text;
}

void AppendIdentityLine(std::string& text, const std::string& key, const std::string& value) {
    if (!value.empty() && FitsResumeStateLine(key, value)) {
        text += fmt::format("{}={}\n", key, value);
    }
}

}  // namespace

std::string ResumeStatePath() { return fmt::format("{}/tempdownload.dat", GetLauncherContext().GetInstallPath()); }

std::string FindResumeStateValue(std::istream& in, const std::string& key) {
    std::string line;
    while (ReadStateLine(in, line) == LineRead::Line) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && line.compare(0, equals, key) == 0) {
            return line.substr(equals + 1);
        }
    }
    return {};
}

bool FitsResumeStateLine(const std::string& key, const std::string& value) {
    if (key.size() + 1 + value.size() >= kLineLimit) {
        return false;
    }
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

std::string FormatResumeState(std::int64_t offset, std::int64_t total, const std::string& urlHash,
                              const std::string& validator) {
    std::string text = fmt::format("offset={}\ntotalSize={}\n", offset, total);
    AppendIdentityLine(text, "urlSha256", urlHash);
    AppendIdentityLine(text, "validator", validator);
    return text;
}

bool SettleResumeState(std::int64_t offset, std::int64_t total, const std::string& urlHash,
                       const std::string& validator) {
    std::lock_guard file(g_csStateFile);
    {
        std::lock_guard counters(g_csDownloadCounters);
        g_resumeOffset = offset;
        g_downloadedSize = offset;
        g_totalSize = total;
        g_strDownloadUrlHash = urlHash;
        g_strDownloadValidator = validator;
        g_bDownloadStateOwned = true;
    }
    return WriteStateFile(FormatResumeState(offset, total, urlHash, validator));
}

std::string HashDownloadUrl(const std::string& url) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(url.data(), url.size(), digest, &length, EVP_sha256(), nullptr)) {
        return {};
    }
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += fmt::format("{:02x}", digest[i]);
    }
    return hex;
}

void SaveResumeState() {
    std::lock_guard file(g_csStateFile);
    std::int64_t offset = 0;
    std::int64_t total = 0;
    std::string urlHash;
    std::string validator;
    {
        std::lock_guard counters(g_csDownloadCounters);
        // A run whose download never settled the state keeps what the file holds, so a
        // close without a transfer throws no partial download away.
        if (!g_bDownloadStateOwned) {
            return;
        }
        offset = g_downloadedSize;
        total = g_totalSize;
        urlHash = g_strDownloadUrlHash;
        validator = g_strDownloadValidator;
    }
    WriteStateFile(FormatResumeState(offset, total, urlHash, validator));
}

std::string ReadResumeStateValue(const std::string& key) {
    std::istringstream in(ReadStateFile());
    return FindResumeStateValue(in, key);
}

void LoadResumeState() {
    const std::int64_t offset = std::strtoll(ReadResumeStateValue("offset").c_str(), nullptr, 10);
    const std::int64_t total = std::strtoll(ReadResumeStateValue("totalSize").c_str(), nullptr, 10);
    std::lock_guard lock(g_csDownloadCounters);
    g_resumeOffset = offset;
    g_totalSize = total;
}
