// Worker threads that write file entries of one archive, each thread with its own
// handle on the archive, while the caller walks the entries in archive order and takes
// their outcomes in that order. A written entry waits under its temporary name
// (EntryFile) for the caller to commit or discard it. Memory stays bounded: one read
// buffer per thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <minizip/unzip.h>

#include "platform/ConfinedFolder.h"

struct ExtractionJob {
    std::uint64_t number = 0;  // the entry's number in archive order
    unz64_file_pos position{};
    std::string path;          // beneath the client folder
    std::uint64_t size = 0;    // the uncompressed size the archive declares
    bool executable = false;
};

class ExtractionPool {
public:
    ExtractionPool(std::string archivePath, const platform::ConfinedFolder& folder);
    ~ExtractionPool();
    ExtractionPool(const ExtractionPool&) = delete;
    ExtractionPool& operator=(const ExtractionPool&) = delete;

    void Submit(ExtractionJob job);
    bool IsFinished(std::uint64_t number);
    // Waits for a submitted entry: true when its data was written whole, matched the
    // archive's size and CRC, and waits under its temporary name.
    bool Wait(std::uint64_t number);
    // Drops the jobs not yet started (they count as failed) and waits for the others.
    void Stop();

private:
    void Work();
    bool Extract(unzFile& archive, const ExtractionJob& job, std::vector<char>& buffer) const;

    const std::string m_archivePath;
    const platform::ConfinedFolder& m_folder;
    const unsigned m_maxThreads;

    std::mutex m_mutex;
    std::condition_variable m_jobReady;
    std::condition_variable m_jobDone;
    std::deque<ExtractionJob> m_jobs;
    std::unordered_map<std::uint64_t, bool> m_outcomes;
    unsigned m_idle = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
