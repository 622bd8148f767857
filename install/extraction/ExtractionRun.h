// One extraction of an open archive into the client folder. The entries are walked in
// archive order on the calling thread, which makes the folders and hands file entries to
// worker threads in batches; each entry's turn then comes in archive order: its file put
// in place unless its worker could name it already, its name logged (the names of the
// turns taken together in one write) and one extraction progress report sent. The first
// entry that fails ends the run at its turn, with an ERROR line that names it and its
// fault: what the entries before it wrote stays, nothing of the entries after it is
// logged or left, neither the files their workers named nor the folders the walk made
// ahead for them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "install/extraction/CentralDirectory.h"
#include "install/extraction/ExtractionFault.h"
#include "install/extraction/ExtractionPool.h"
#include "install/extraction/FolderHandles.h"
#include "install/extraction/PathsInFlight.h"
#include "install/extraction/StringViewHash.h"
#include "platform/ConfinedFolder.h"

class ExtractionRun {
public:
    // `directory` is that of `archivePath`, whose file stays open for the run.
    ExtractionRun(const CentralDirectory& directory, const std::string& archivePath, const std::string& clientPath);
    ExtractionRun(const ExtractionRun&) = delete;
    ExtractionRun& operator=(const ExtractionRun&) = delete;

    // True when every one of the archive's entries was extracted.
    bool Run();
    // Why the run failed.
    const ExtractionFault& Fault() const { return m_fault; }

private:
    struct Pending {
        bool readable = false;  // its directory record could be read
        std::string name;       // as stored
        std::string path;
        std::string key;
        bool isFile = false;    // written by a worker; folders are done when walked
        ExtractionFault fault;  // found by the walk: the entry fails at its turn
    };

    // False, with an ERROR line naming two of them, when entries share data.
    bool DataApart();
    std::string NameOf(std::uint64_t index) const;
    // Queues the entry, a file's job for the next hand-over; false when the walk found
    // it failing, which ends the walk.
    bool Walk(std::uint64_t number);
    // Gives the workers the jobs walked since the last hand-over.
    void HandOver();
    // Whether an entry with an acceptable name can be extracted: no link, and for a file
    // data the library can give (not encrypted, a method it decodes).
    static ExtractionFault Check(const CentralDirectory::Record& record, bool isFolder, bool& executable);
    // Makes the folder `key` and those above it that the run has not met yet.
    ExtractionFault MakeFolders(std::string_view key, std::uint64_t number);
    // Takes the turns of walked entries, in order; waits for those up to waitThrough.
    // False at the first entry that failed.
    bool ReportFinished(std::uint64_t waitThrough);
    // Puts a written file in place at its turn; false, with errno set, when it cannot be.
    bool Commit(const Pending& entry, platform::FileDescriptor file);
    void Report(std::uint64_t number) const;
    // Writes the names whose turn came.
    void WriteNames();
    // Ends a failed run: drops what entries after the failure wrote and made.
    bool Abandon();

    const CentralDirectory& m_directory;
    CentralDirectory::Reader m_records;
    const std::string m_clientPath;
    platform::ConfinedFolder m_folder;
    const int m_folderError;  // why the client folder did not open
    const std::size_t m_descriptors;  // for the files of entries written ahead of their turn
    FolderHandles m_folders;
    // Declared after the folder it writes into, so that its threads end first.
    ExtractionPool m_pool;
    PathsInFlight m_inFlight;
    std::unordered_set<std::string, StringViewHash, std::equal_to<>> m_madeFolders;
    // Folders this run made for entries whose turn has not come, by entry number.
    std::deque<std::pair<std::uint64_t, std::string>> m_newFolders;
    std::deque<Pending> m_pending;
    std::vector<ExtractionJob> m_jobs;  // walked, not yet handed over
    std::vector<std::string> m_names;   // of the turns taken, not yet logged
    std::uint64_t m_entryCount = 0;
    std::uint64_t m_settled = 0;  // entries reported, or the one that failed
    ExtractionFault m_fault;
};
