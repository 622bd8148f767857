#include "install/extraction/ExtractionRun.h"

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Logger.h"
#include "install/extraction/EntryFile.h"
#include "install/InstallState.h"
#include "install/progress/ReportShapes.h"
#include "install/extraction/ZipEntryPath.h"

namespace {

// How far the walk may run ahead of the turns: far enough that the workers find entries
// to write while a large one holds a turn back, near enough that the walked entries
// waiting for their turn take little memory.
constexpr std::uint64_t kMostAhead = 4096;
// Jobs handed over at once: a wake-up per batch rather than per entry.
constexpr std::size_t kBatch = 32;
// The files of jobs in flight, each an open descriptor until named or taken: enough for
// the workers to always find jobs, well below the process's limit of descriptors.
constexpr std::size_t kMostDescriptors = 256;
constexpr std::size_t kLeastDescriptors = 8;
// Folders kept open: as many as a game's archive has, within the limit.
constexpr std::size_t kMostFolders = 4096;

// A quarter of the process's descriptors, or `most` when there is no limit.
std::size_t QuarterOfDescriptors(std::size_t most) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return most;
    }
    return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur / 4, most));
}

// General purpose flags: encrypted, with the traditional or the strong method.
constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kStrongEncryption = 0x0040;
// Hosts whose entries keep a Unix mode in the high half of the attributes.
constexpr std::uint8_t kUnixHost = 3;
constexpr std::uint8_t kMacHost = 19;

std::string_view FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string NameIn(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ExtractionRun::ExtractionRun(const CentralDirectory& directory, const std::string& archivePath,
                             const std::string& clientPath)
    : m_directory(directory),
      m_records(directory.Records()),
      m_clientPath(clientPath),
      m_folder(clientPath),
      m_folderError(m_folder.IsOpen() ? 0 : errno),
      m_descriptors(std::max(QuarterOfDescriptors(kMostDescriptors), kLeastDescriptors)),
      m_folders(m_folder, QuarterOfDescriptors(kMostFolders)),
      m_pool(directory.File(), archivePath, clientPath, m_folders, m_descriptors, kMostAhead) {}

bool ExtractionRun::Run() {
    const std::uint64_t entryCount = m_directory.Count();
    m_entryCount = entryCount;
    // Before anything is written: entries sharing one run of data would write it again
    // and again, far beyond what the archive holds.
    if (!DataApart()) {
        return false;
    }
    // Room for a batch, or for what the budget allows when that is less.
    const std::size_t wantedRoom = std::min(kBatch, std::max<std::size_t>(m_descriptors / 2, 1));
    std::uint64_t walked = 0;
    while (m_settled < entryCount) {
        const std::size_t batch = std::min(kBatch, m_pool.Room());
        while (walked < entryCount && walked - m_settled < kMostAhead && m_jobs.size() < batch) {
            if (!Walk(++walked)) {
                HandOver();
                ReportFinished(walked);
                return Abandon();
            }
        }
        HandOver();
        if (!ReportFinished(0)) {
            return Abandon();
        }
        // Nothing more to walk now, and the next turn waits for its worker: wait for it,
        // or for room to walk on.
        const bool mayWalk = walked < entryCount && walked - m_settled < kMostAhead;
        if (!m_pending.empty() && (!mayWalk || batch == 0)) {
            m_pool.WaitFor(m_settled + 1, mayWalk ? wantedRoom : 0);
        }
    }
    return true;
}

void ExtractionRun::HandOver() { m_pool.Submit(m_jobs); }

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
        // An unnamed file goes with its descriptor; one its worker named goes by name.
        if (pending.isFile && !pending.fault.IsFault() && m_pool.Wait(number).named) {
            if (const FolderHandles::Handle folder = m_folders.Get(std::string(FolderOf(pending.path)))) {
                ::unlinkat(folder->Get(), NameIn(pending.path).c_str(), 0);
            }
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
    if (m_inFlight.Conflicts(pending.key, isFolder)) {
        HandOver();
        if (!ReportFinished(number - 1)) {
            return false;
        }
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
    } else if (const std::string_view folder = FolderOf(pending.key); !folder.empty()) {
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
    job.nameAtOnce = !m_inFlight.Contains(pending.key);
    m_jobs.push_back(std::move(job));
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

ExtractionFault ExtractionRun::MakeFolders(std::string_view key, std::uint64_t number) {
    if (key.empty() || m_madeFolders.contains(key)) {
        return {};
    }
    for (std::size_t end = key.find('/');; end = key.find('/', end + 1)) {
        const std::string folder(key.substr(0, end));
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
        if (end == std::string_view::npos) {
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
            ExtractionPool::Written written;
            if (!m_pool.Take(number, written)) {
                if (number > waitThrough) {
                    break;
                }
                // The log shows how far the run got while it waits.
                WriteNames();
                written = m_pool.Wait(number);
            }
            m_inFlight.Remove(next.key);
            fault = std::move(written.fault);
            if (!fault.IsFault() && !written.named && !Commit(next, std::move(written.file))) {
                fault = ExtractionFault::OfPlacing(m_clientPath + "/" + next.path, errno);
            }
        }
        if (fault.IsFault()) {
            const std::string entry = next.name.empty() ? fmt::format("entry {}", number) : next.name;
            if (next.readable) {
                m_names.push_back(next.name);
            }
            WriteNames();
            LogError(fmt::format("{}: {}", entry, fault.Text()), "CGameRemoteConfig::OnUnzipFile");
            m_fault = std::move(fault);
        } else if (next.readable) {
            m_names.push_back(std::move(next.name));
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
    WriteNames();
    return !m_fault.IsFault();
}

bool ExtractionRun::Commit(const Pending& entry, platform::FileDescriptor file) {
    const FolderHandles::Handle folder = m_folders.Get(std::string(FolderOf(entry.path)));
    return folder && EntryFile(folder->Get(), NameIn(entry.path)).Commit(std::move(file));
}

void ExtractionRun::WriteNames() {
    if (!m_names.empty()) {
        Logger::GetInstance()->InfoLines(m_names, "CGameRemoteConfig::OnUnzipFile");
        m_names.clear();
    }
}

void ExtractionRun::Report(std::uint64_t number) const {
    g_szUnzipProgress = fmt::format("{}/{}", number, m_entryCount);
    ReportExtractionProgress(static_cast<int>(number * 100 / m_entryCount), g_szUnzipProgress);
}
