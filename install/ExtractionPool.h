// Worker threads that write file entries of one archive, while the caller walks the
// entries in archive order and takes their outcomes in that order. A written entry
// waits as an unnamed file (EntryFile) for the caller to put it in place; dropped, it
// vanishes. Workers read the compressed bytes of stored and deflate entries from the
// archive file at the places the central directory gives; for entries in other methods
// a worker opens its own libzip handle on the archive. Memory stays bounded: one decoder's buffer per thread, and as many threads as
// the CPUs the process may run on, at most 8. A failed entry comes with its fault.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "install/CentralDirectory.h"
#include "install/EntryDecoder.h"
#include "install/ExtractionJob.h"
#include "install/ZipArchive.h"
#include "platform/ConfinedFolder.h"

class ExtractionPool {
public:
    // An entry as a worker left it: its unnamed file, or the fault that kept it from being written.
    struct Written {
        platform::FileDescriptor file;
        ExtractionFault fault;
    };

    // `archiveFile` is `archivePath` open, for as long as the pool; `clientPath` is the
    // folder's path, which names the files in faults.
    ExtractionPool(int archiveFile, std::string archivePath, std::string clientPath,
                   const platform::ConfinedFolder& folder);
    ~ExtractionPool();
    ExtractionPool(const ExtractionPool&) = delete;
    ExtractionPool& operator=(const ExtractionPool&) = delete;

    void Submit(ExtractionJob job);
    bool IsFinished(std::uint64_t number);
    // Waits for a submitted entry: its unnamed file when its data was written whole and
    // matched the archive's size and CRC, else its fault.
    Written Wait(std::uint64_t number);
    // Drops the jobs not yet started (they count as failed) and waits for the others.
    void Stop();

private:
    void Work();
    Written Extract(ZipArchive& archive, const ExtractionJob& job, EntryDecoder& decoder) const;
    // For entries in methods other than stored and deflate: `archive` is the worker's own
    // libzip handle, opened at its first use.
    ExtractionFault ThroughLibzip(ZipArchive& archive, const ExtractionJob& job, EntryDecoder& decoder,
                                  const EntryDecoder::Output& out) const;

    const std::string m_archivePath;
    const std::string m_clientPath;
    const platform::ConfinedFolder& m_folder;
    const int m_archiveFile;
    const unsigned m_maxThreads;

    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_jobDone;
    std::deque<ExtractionJob> m_jobs;
    std::unordered_map<std::uint64_t, Written> m_outcomes;
    unsigned m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
