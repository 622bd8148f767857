// Worker threads that write file entries of one archive, while the caller walks the
// entries in archive order and takes their outcomes in that order. A worker writes an
// entry into an unnamed file (EntryFile) and names it at once when the job allows that
// and the name is free; else the file waits, open, for the caller to put it in place,
// and vanishes when dropped. Workers read the compressed bytes of stored and deflate
// entries from the archive file at the places the central directory gives; for entries
// in other methods a worker opens its own libzip handle on the archive. Memory stays
// bounded: one decoder's buffer per thread, and as many threads as the CPUs the process
// may run on, at most 8. Descriptors too: the caller hands over no more jobs than the
// budget allows (Room), each counted until its file is named or taken. A failed entry
// comes with its fault.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install/extraction/CentralDirectory.h"
#include "install/extraction/EntryDecoder.h"
#include "install/extraction/ExtractionJob.h"
#include "install/extraction/FolderHandles.h"
#include "install/extraction/ZipArchive.h"

class ExtractionPool {
public:
    // An entry as a worker left it: named, or its unnamed file, or the fault that kept
    // it from being written or named.
    struct Written {
        platform::FileDescriptor file;
        bool named = false;
        ExtractionFault fault;
    };

    // `archiveFile` is `archivePath` open, for as long as the pool; `clientPath` is the
    // folder's path, which names the files in faults; `folders` opens the folders
    // beneath it. `descriptors` bounds the files that jobs hold open at once; the entries
    // submitted and not yet taken lie within `window` consecutive numbers.
    ExtractionPool(int archiveFile, std::string archivePath, std::string clientPath, FolderHandles& folders,
                   std::size_t descriptors, std::size_t window);
    ~ExtractionPool();
    ExtractionPool(const ExtractionPool&) = delete;
    ExtractionPool& operator=(const ExtractionPool&) = delete;

    // How many more jobs the descriptor budget takes now.
    std::size_t Room();
    // Hands over the jobs, and empties `jobs`.
    void Submit(std::vector<ExtractionJob>& jobs);
    // The outcome of a submitted entry when it is written, without waiting.
    bool Take(std::uint64_t number, Written& written);
    // Waits for a submitted entry: its file when its data was written whole and matched
    // the archive's size and CRC, else its fault.
    Written Wait(std::uint64_t number);
    // Waits until entry `number` is written or, when `room` is not 0, until Room() is at
    // least `room`.
    void WaitFor(std::uint64_t number, std::size_t room);
    // Drops the jobs not yet started (they count as failed) and waits for the others.
    void Stop();

private:
    struct Outcome {
        bool ready = false;
        Written written;
    };

    void Work();
    std::size_t RoomLocked() const;
    Outcome& OutcomeOf(std::uint64_t number) { return m_outcomes[number % m_outcomes.size()]; }
    Written Extract(ZipArchive& archive, const ExtractionJob& job, EntryDecoder& decoder) const;
    // For entries in methods other than stored and deflate: `archive` is the worker's own
    // libzip handle, opened at its first use.
    ExtractionFault ThroughLibzip(ZipArchive& archive, const ExtractionJob& job, EntryDecoder& decoder,
                                  const EntryDecoder::Output& out) const;

    const std::string m_archivePath;
    const std::string m_clientPath;
    FolderHandles& m_folders;
    const int m_archiveFile;
    const unsigned m_maxThreads;
    const std::size_t m_descriptors;

    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_jobDone;
    std::deque<ExtractionJob> m_jobs;
    std::vector<Outcome> m_outcomes;  // by entry number, modulo the window
    unsigned m_idle = 0;
    unsigned m_running = 0;
    std::size_t m_heldFiles = 0;  // outcomes that hold an unnamed file
    // What the caller waits for: an entry's outcome, and room for this many jobs (0: none).
    std::uint64_t m_awaited = 0;
    std::size_t m_awaitedRoom = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
