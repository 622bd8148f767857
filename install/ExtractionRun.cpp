#include "install/ExtractionRun.h"

#include <algorithm>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "foundation/Logger.h"
#include "install/EntryFile.h"
#include "install/InstallState.h"
#include "install/ReportShapes.h"
#include "install/ZipEntryPath.h"

namespace {

// How far the walk may run ahead of the reports: far enough that the workers always
// find entries to write, near enough that the written files waiting for their turn,
// each an open descriptor, stay well below the process's limit of descriptors.
constexpr std::uint64_t kMostLookahead = 256;
constexpr std::uint64_t kLeastLookahead = 8;

std::uint64_t Lookahead() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMostLookahead;
    }
    return std::clamp<std::uint64_t>(limit.rlim_cur / 4, kLeastLookahead, kMostLookahead);
}

constexpr zip_uint64_t kStatNeeded =
    ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
    ZIP_STAT_ENCRYPTION_METHOD;

std::string FolderOf(const std::string& key) {
    const std::size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

ExtractionRun::ExtractionRun(zip_t* archive, const std::string& archivePath,
                             const std::string& clientPath)
    : m_archive(archive), m_folder(clientPath), m_pool(archivePath, m_folder), m_lookahead(Lookahead()) {}

bool ExtractionRun::Run(std::uint64_t entryCount) {
    m_entryCount = entryCount;
    for (std::uint64_t number = 1; number <= entryCount; ++number) {
        if (!Walk(number)) {
            ReportFinished(number - 1);
            return Abandon();
        }
        if (!ReportFinished(number > m_lookahead ? number - m_lookahead : 0)) {
            return Abandon();
        }
    }
    return ReportFinished(entryCount) || Abandon();
}

bool ExtractionRun::Abandon() {
    m_pool.Stop();
    for (std::uint64_t number = m_settled + 1; const Pending& pending : m_pending) {
        if (pending.isFile) {
            m_pool.Wait(number);  // its unnamed file goes with the descriptor
        }
        ++number;
    }
    return false;
}

bool ExtractionRun::Walk(std::uint64_t number) {
    const zip_uint64_t index = number - 1;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The name's bytes as stored, whatever encoding the archive claims for them.
    if (zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &stat) != 0 ||
        (stat.valid & kStatNeeded) != kStatNeeded) {
        return false;
    }
    const std::string stored(stat.name);
    LogInfo(stored, "CGameRemoteConfig::OnUnzipFile");

    const std::optional<std::string> path = ZipEntryPath(stored);
    zip_uint8_t host = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_archive, index, 0, &host, &attributes) != 0) {
        return false;
    }
    // Hosts whose entries keep a Unix mode in the high half of the attributes.
    const bool unixMode = host == ZIP_OPSYS_UNIX || host == ZIP_OPSYS_OS_X;
    const auto mode = static_cast<mode_t>(attributes >> 16);
    if (!path || (unixMode && S_ISLNK(mode))) {
        return false;
    }
    const bool isFolder = stored.ends_with('/');
    if (!isFolder && !Decodable(stored, stat)) {
        return false;
    }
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
    job.index = index;
    job.path = *path;
    job.size = stat.size;
    job.compressedSize = stat.comp_size;
    job.crc = stat.crc;
    job.method = stat.comp_method;
    job.executable = unixMode && (mode & 0111) != 0;
    m_pool.Submit(std::move(job));
    m_inFlight.Add(key);
    m_pending.push_back({*path, key, true});
    return true;
}

bool ExtractionRun::Decodable(const std::string& name, const zip_stat_t& stat) const {
    std::string reason;
    if (stat.encryption_method != ZIP_EM_NONE) {
        reason = "encrypted, and no password is known";
    } else if (zip_compression_method_supported(stat.comp_method, 0) == 0) {
        reason = fmt::format("compression method {} is not supported", stat.comp_method);
    } else {
        return true;
    }
    LogError(fmt::format("{}: {}", name, reason), "CGameRemoteConfig::OnUnzipFile");
    return false;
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
            platform::FileDescriptor written = m_pool.Wait(number);
            m_inFlight.Remove(next.key);
            m_failed = !written.IsValid() || !EntryFile(m_folder, next.path).Commit(std::move(written));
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
