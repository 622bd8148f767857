#include "install/ExtractionRun.h"

#include <algorithm>
#include <cerrno>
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

// General purpose flags: encrypted, with the traditional or the strong method.
constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kStrongEncryption = 0x0040;
// Hosts whose entries keep a Unix mode in the high half of the attributes.
constexpr std::uint8_t kUnixHost = 3;
constexpr std::uint8_t kMacHost = 19;

std::string FolderOf(const std::string& key) {
    const std::size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

ExtractionRun::ExtractionRun(const CentralDirectory& directory, const std::string& archivePath,
                             const std::string& clientPath)
    : m_directory(directory),
      m_records(directory.Records()),
      m_clientPath(clientPath),
      m_folder(clientPath),
      m_folderError(m_folder.IsOpen() ? 0 : errno),
      m_pool(directory.File(), archivePath, clientPath, m_folder),
      m_lookahead(Lookahead()) {}

bool ExtractionRun::Run() {
    const std::uint64_t entryCount = m_directory.Count();
    m_entryCount = entryCount;
    // Before anything is written: entries sharing one run of data would write it again
    // and again, far beyond what the archive holds.
    if (!DataApart()) {
        return false;
    }
    for (std::uint64_t number = 1; number <= entryCount; ++number) {
        if (!Walk(number)) {
            ReportFinished(number);
            return Abandon();
        }
        if (!ReportFinished(number > m_lookahead ? number - m_lookahead : 0)) {
            return Abandon();
        }
    }
    return ReportFinished(entryCount) || Abandon();
}

bool ExtractionRun::DataApart() {
    const auto overlap = m_directory.FindOverlap();
    if (!overlap) {
        return true;
    }
    m_fault = ExtractionFault::OfArchive(fmt::format("its data overlaps that of {}", NameOf(overlap->second)));
    LogError(fmt::format("{}: {}", NameOf(overlap->first), m_fault.Text()), "CGameRemoteConfig::OnUnzipFile");
    return false;
}

std::string ExtractionRun::NameOf(std::uint64_t index) const {
    CentralDirectory::Reader reader = m_directory.Records();
    CentralDirectory::Record record;
    for (std::uint64_t at = 0; at <= index; ++at) {
        if (!reader.Next(record)) {
            return fmt::format("entry {}", index + 1);
        }
    }
    return record.name.empty() ? fmt::format("entry {}", index + 1) : record.name;
}

bool ExtractionRun::Abandon() {
    m_pool.Stop();
    for (std::uint64_t number = m_settled + 1; const Pending& pending : m_pending) {
        if (pending.isFile && !pending.fault.IsFault()) {
            m_pool.Wait(number);  // its unnamed file goes with the descriptor
        }
        ++number;
    }
    m_pending.clear();
    // Each folder was made after the one above it: they go the other way round.
    for (auto folder = m_newFolders.rbegin(); folder != m_newFolders.rend(); ++folder) {
        if (folder->first > m_settled) {
            m_folder.RemoveFolder(folder->second);
        }
    }
    m_newFolders.clear();
    return false;
}

bool ExtractionRun::Walk(std::uint64_t number) {
    CentralDirectory::Record record;
    Pending pending;
    // Read once when the directory was opened: only a file changed since fails here.
    if (!m_records.Next(record)) {
        pending.fault = ExtractionFault::OfArchive("its directory record cannot be read");
        m_pending.push_back(std::move(pending));
        return false;
    }
    pending.readable = true;
    // The name's bytes as stored, whatever encoding the archive claims for them.
    pending.name = record.name;
    const std::optional<std::string> path = ZipEntryPath(pending.name);
    bool executable = false;
    pending.fault = path ? Check(record, path->ends_with('/'), executable)
                         : ExtractionFault::OfArchive(
                               "the name is empty, absolute, has a drive letter, a NUL byte or a \"..\" component");
    if (pending.fault.IsFault()) {
        m_pending.push_back(std::move(pending));
        return false;
    }
    pending.path = *path;
    pending.key = ZipEntryKey(pending.path);
    // Read with "\" as "/", as the writers of Windows end their folder entries.
    const bool isFolder = pending.path.ends_with('/');
    // Its folders would be made before an earlier entry's file could land where one of them goes.
    if (m_inFlight.Conflicts(pending.key, isFolder) && !ReportFinished(number - 1)) {
        return false;
    }
    if (isFolder) {
        // As on Windows, a folder that cannot be made is no failure of its own: the
        // first file that needs it fails.
        MakeFolders(pending.key, number);
        m_pending.push_back(std::move(pending));
        return true;
    }
    if (!m_folder.IsOpen()) {
        pending.fault = ExtractionFault::OfSystem(m_clientPath, m_folderError);
    } else if (const std::string folder = FolderOf(pending.key); !folder.empty()) {
        pending.fault = MakeFolders(folder, number);
    }
    pending.isFile = true;
    if (pending.fault.IsFault()) {
        m_pending.push_back(std::move(pending));
        return false;
    }
    ExtractionJob job;
    job.number = number;
    job.index = number - 1;
    job.path = pending.path;
    job.size = record.size;
    job.compressedSize = record.compressedSize;
    job.crc = record.crc;
    job.method = record.method;
    job.localHeader = record.localHeader;
    job.executable = executable;
    m_pool.Submit(std::move(job));
    m_inFlight.Add(pending.key);
    m_pending.push_back(std::move(pending));
    return true;
}

ExtractionFault ExtractionRun::Check(const CentralDirectory::Record& record, bool isFolder, bool& executable) {
    const bool unixMode = record.host == kUnixHost || record.host == kMacHost;
    const auto mode = static_cast<mode_t>(record.externalAttributes >> 16);
    if (unixMode && S_ISLNK(mode)) {
        return ExtractionFault::OfArchive("a symbolic link, which is not extracted");
    }
    executable = unixMode && (mode & 0111) != 0;
    if (isFolder) {
        return {};
    }
    if ((record.flags & (kEncrypted | kStrongEncryption)) != 0) {
        return ExtractionFault::OfArchive("encrypted, and no password is known");
    }
    if (zip_compression_method_supported(record.method, 0) == 0) {
        return ExtractionFault::OfArchive(fmt::format("compression method {} is not supported", record.method));
    }
    return {};
}

ExtractionFault ExtractionRun::MakeFolders(const std::string& key, std::uint64_t number) {
    if (key.empty() || m_madeFolders.contains(key)) {
        return {};
    }
    for (std::size_t end = key.find('/');; end = key.find('/', end + 1)) {
        const std::string folder = key.substr(0, end);
        if (!m_madeFolders.contains(folder)) {
            bool made = false;
            if (!m_folder.MakeFolder(folder, made)) {
                return ExtractionFault::OfPlacing(m_clientPath + "/" + folder, errno);
            }
            m_madeFolders.insert(folder);
            if (made) {
                m_newFolders.emplace_back(number, folder);
            }
        }
        if (end == std::string::npos) {
            return {};
        }
    }
}

bool ExtractionRun::ReportFinished(std::uint64_t waitThrough) {
    while (!m_fault.IsFault() && !m_pending.empty()) {
        const std::uint64_t number = m_settled + 1;
        Pending& next = m_pending.front();
        ExtractionFault fault = std::move(next.fault);
        // Walked without a fault, it is the workers' until its file is written.
        if (next.isFile && !fault.IsFault()) {
            if (number > waitThrough && !m_pool.IsFinished(number)) {
                return true;
            }
            ExtractionPool::Written written = m_pool.Wait(number);
            m_inFlight.Remove(next.key);
            fault = std::move(written.fault);
            if (!fault.IsFault() && !EntryFile(m_folder, next.path).Commit(std::move(written.file))) {
                fault = ExtractionFault::OfPlacing(m_clientPath + "/" + next.path, errno);
            }
        }
        if (next.readable) {
            LogInfo(next.name, "CGameRemoteConfig::OnUnzipFile");
        }
        if (fault.IsFault()) {
            const std::string entry = next.name.empty() ? fmt::format("entry {}", number) : next.name;
            LogError(fmt::format("{}: {}", entry, fault.Text()), "CGameRemoteConfig::OnUnzipFile");
            m_fault = std::move(fault);
        }
        m_pending.pop_front();
        m_settled = number;
        while (!m_newFolders.empty() && m_newFolders.front().first <= m_settled) {
            m_newFolders.pop_front();
        }
        if (!m_fault.IsFault()) {
            Report(number);
        }
    }
    return !m_fault.IsFault();
}

void ExtractionRun::Report(std::uint64_t number) const {
    g_szUnzipProgress = fmt::format("{}/{}", number, m_entryCount);
    ReportExtractionProgress(static_cast<int>(number * 100 / m_entryCount), g_szUnzipProgress);
}
