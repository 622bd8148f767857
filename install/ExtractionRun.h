// One extraction of an open archive into the client folder. The entries are walked in
// archive order on the calling thread, which makes the folders, hands file entries to
// worker threads, puts their files in place and sends one extraction progress report
// per finished entry, all in archive order. The first entry that fails ends the run:
// what the entries before it wrote stays, nothing of the entries after it does.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include "install/ExtractionPool.h"
#include "install/PathsInFlight.h"
#include "platform/ConfinedFolder.h"

class ExtractionRun {
public:
    // `archive` is `archivePath` open; the workers open the same file for themselves.
    ExtractionRun(zip_t* archive, const std::string& archivePath, const std::string& clientPath);
    ExtractionRun(const ExtractionRun&) = delete;
    ExtractionRun& operator=(const ExtractionRun&) = delete;

    // True when every one of the archive's entryCount entries was extracted.
    bool Run(std::uint64_t entryCount);

private:
    struct Pending {
        std::string path;
        std::string key;
        bool isFile = false;  // written by a worker; folders are done when walked
    };

    bool Walk(std::uint64_t number);
    // False, with an ERROR line naming the entry and the reason, for an entry whose
    // data the library cannot give: encrypted, or in a method it does not decode.
    bool Decodable(const std::string& name, const zip_stat_t& stat) const;
    void MakeFolders(const std::string& key);
    // Puts finished entries in place and reports them, in order; waits for those up to
    // waitThrough. False at the first entry that failed.
    bool ReportFinished(std::uint64_t waitThrough);
    void Report(std::uint64_t number) const;
    // Ends a failed run: drops what entries after the failure wrote.
    bool Abandon();

    zip_t* m_archive;
    platform::ConfinedFolder m_folder;
    // Declared after the folder it writes into, so that its threads end first.
    ExtractionPool m_pool;
    PathsInFlight m_inFlight;
    std::unordered_set<std::string> m_madeFolders;
    std::deque<Pending> m_pending;
    const std::uint64_t m_lookahead;
    std::uint64_t m_entryCount = 0;
    std::uint64_t m_settled = 0;  // entries reported, or the one that failed
    bool m_failed = false;
};
