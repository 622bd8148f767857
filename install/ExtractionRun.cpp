#include "install/ExtractionRun.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <vector>

#include "app/ReportShapes.h"
#include "foundation/Logger.h"
#include "install/EntryFile.h"
#include "install/InstallState.h"
#include "install/ZipEntryPath.h"

namespace {

// How far the walk may run ahead of the reports: keeps the bookkeeping small on huge
// archives while the workers always find entries to write.
constexpr std::uint64_t kLookahead = 1024;

// Hosts whose entries keep a Unix mode in the high half of the external attributes.
constexpr uLong kHostUnix = 3;
constexpr uLong kHostDarwin = 19;

std::string FolderOf(const std::string& key) {
    const std::size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

ExtractionRun::ExtractionRun(unzFile archive, const std::string& archivePath,
                             const std::string& clientPath)
    : m_archive(archive), m_folder(clientPath), m_pool(archivePath, m_folder) {}

bool ExtractionRun::Run(std::uint64_t entryCount) {
    m_entryCount = entryCount;
    // Room for any name a zip can store (its length field has 16 bits).
    std::vector<char> name(65536);
    for (std::uint64_t number = 1; number <= entryCount; ++number) {
        if (!Walk(number, name)) {
            ReportFinished(number - 1);
            return Abandon();
        }
        if (number < entryCount && unzGoToNextFile(m_archive) != UNZ_OK) {
            ReportFinished(number - 1);
            return Abandon();
        }
        if (!ReportFinished(number > kLookahead ? number - kLookahead : 0)) {
            return Abandon();
        }
    }
    return ReportFinished(entryCount) || Abandon();
}

bool ExtractionRun::Abandon() {
    m_pool.Stop();
    for (std::uint64_t number = m_settled + 1; const Pending& pending : m_pending) {
        if (pending.isFile && m_pool.Wait(number)) {
            EntryFile(m_folder, pending.path, number).Discard();
        }
        ++number;
    }
    return false;
}

bool ExtractionRun::Walk(std::uint64_t number, std::vector<char>& name) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_archive, &info, name.data(), static_cast<uLong>(name.size()),
                                nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    const std::string_view stored(name.data(), std::min<std::size_t>(info.size_filename, name.size()));
    Logger::GetInstance()->Info(std::string(stored.substr(0, stored.find('\0'))),
                                "CGameRemoteConfig::OnUnzipFile", __FILE__, __LINE__);

    const std::optional<std::string> path = ZipEntryPath(stored);
    const uLong host = info.version >> 8;
    const auto mode = static_cast<mode_t>(info.external_fa >> 16);
    const bool unixMode = host == kHostUnix || host == kHostDarwin;
    if (!path || (unixMode && S_ISLNK(mode))) {
        return false;
    }
    const bool isFolder = stored.ends_with('/');
    const std::string key = ZipEntryKey(*path);
    if (m_inFlight.Conflicts(key, isFolder) && !ReportFinished(number - 1)) {
        return false;
    }
    if (isFolder) {
        // As on Windows, a folder that cannot be made is no failure of its own: the
        // first file that needs it fails.
        MakeFolders(key);
        m_pending.push_back({*path, key, false});
        return true;
    }
    const std::string folder = FolderOf(key);
    if (!folder.empty() && !m_madeFolders.contains(folder)) {
        MakeFolders(folder);
    }
    ExtractionJob job;
    job.number = number;
    job.path = *path;
    job.size = info.uncompressed_size;
    job.executable = unixMode && (mode & 0111) != 0;
    if (unzGetFilePos64(m_archive, &job.position) != UNZ_OK) {
        return false;
    }
    m_pool.Submit(std::move(job));
    m_inFlight.Add(key);
    m_pending.push_back({*path, key, true});
    return true;
}

void ExtractionRun::MakeFolders(const std::string& key) {
    if (key.empty() || !m_folder.CreateFolders(key)) {
        return;
    }
    for (std::string folder = key; !folder.empty() && m_madeFolders.insert(folder).second;
         folder = FolderOf(folder)) {
    }
}

bool ExtractionRun::ReportFinished(std::uint64_t waitThrough) {
    while (!m_failed && !m_pending.empty()) {
        const std::uint64_t number = m_settled + 1;
        const Pending& next = m_pending.front();
        if (next.isFile) {
            if (number > waitThrough && !m_pool.IsFinished(number)) {
                return true;
            }
            const bool written = m_pool.Wait(number);
            m_inFlight.Remove(next.key);
            m_failed = !written || !EntryFile(m_folder, next.path, number).Commit();
        }
        m_pending.pop_front();
        m_settled = number;
        if (!m_failed) {
            Report(number);
        }
    }
    return !m_failed;
}

void ExtractionRun::Report(std::uint64_t number) const {
    g_szUnzipProgress = fmt::format("{}/{}", number, m_entryCount);
    ReportExtractionProgress(static_cast<int>(number * 100 / m_entryCount), g_szUnzipProgress);
}
