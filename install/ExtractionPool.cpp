/*
 * Runs extraction jobs on a set of worker threads that grows on demand and shares one
 * mutex-guarded queue and outcome map. Submit queues a job and starts a thread only when queued
 * jobs outnumber idle workers. Each worker takes jobs in order, writes the entry without holding
 * the lock, and stores the result under the job's number. Wait blocks until that number has an
 * outcome, then removes it, so each outcome is taken once. Stop cancels queued jobs and joins the
 * workers, and the destructor calls it.
 */
#include "install/ExtractionPool.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <system_error>

#include "install/EntryFile.h"

namespace {

constexpr unsigned kMostThreads = 8;

// The CPUs this process may run on (an affinity mask from taskset or a container), which
// can be far fewer than the machine has.
unsigned UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A pid of 0 asks about the calling thread. On failure, hardware_concurrency is used instead,
    // which may report 0.
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::thread::hardware_concurrency();
}

}  // namespace

// The thread limit is clamped to 1..8: a report of 0 CPUs gives 1 thread and 32 CPUs give 8.
ExtractionPool::ExtractionPool(int archiveFile, std::string archivePath, std::string clientPath,
                               const platform::ConfinedFolder& folder)
    : m_archivePath(std::move(archivePath)),
      m_clientPath(std::move(clientPath)),
      m_folder(folder),
      m_archiveFile(archiveFile),
      m_maxThreads(std::clamp(UsableCpus(), 1u, kMostThreads)) {}

ExtractionPool::~ExtractionPool() { Stop(); }

void ExtractionPool::Submit(ExtractionJob job) {
    std::unique_lock lock(m_mutex);
    const std::uint64_t number = job.number;
    m_jobs.push_back(std::move(job));
    // With 2 idle workers and 3 queued jobs a new thread starts; with 3 idle workers and 3 jobs
    // none does.
    if (m_idle < m_jobs.size() && m_threads.size() < m_maxThreads) {
        try {
            m_threads.emplace_back(&ExtractionPool::Work, this);
        } catch (const std::system_error& error) {
            // When other threads exist, the job simply stays queued for them.
            if (m_threads.empty()) {
                // Nobody would ever take the job: it fails rather than waits forever.
                m_jobs.pop_back();
                m_outcomes[number].fault = ExtractionFault::OfSystem("a worker thread", error.code().value());
                return;
            }
        }
    }
    // Notifying after unlocking lets the woken worker take the lock at once.
    lock.unlock();
    m_jobReady.notify_one();
}

bool ExtractionPool::IsFinished(std::uint64_t number) {
    std::lock_guard lock(m_mutex);
    return m_outcomes.contains(number);
}

ExtractionPool::Written ExtractionPool::Wait(std::uint64_t number) {
    std::unique_lock lock(m_mutex);
    // Outcomes are keyed by number, so a wait returns whatever order the workers finish in.
    m_jobDone.wait(lock, [&] { return m_outcomes.contains(number); });
    Written written = std::move(m_outcomes[number]);
    m_outcomes.erase(number);
    return written;
}

void ExtractionPool::Stop() {
    {
        std::lock_guard lock(m_mutex);
        // Queued jobs get ECANCELED faults under the same lock, so a later Wait for them returns
        // instead of blocking.
        m_stopping = true;
        for (const ExtractionJob& job : m_jobs) {
            m_outcomes[job.number].fault = ExtractionFault::OfSystem(m_archivePath, ECANCELED);
        }
        m_jobs.clear();
    }
    m_jobReady.notify_all();
    // Joining happens after the lock is released, so running workers can still store their
    // outcomes. Clearing m_threads makes a second call, such as the destructor's after an explicit
    // Stop, join nothing.
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

void ExtractionPool::Work() {
    ZipArchive archive;
    EntryDecoder decoder(m_archivePath);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // m_idle counts the workers blocked here; Submit reads it to decide whether a new thread
        // is needed.
        ++m_idle;
        m_jobReady.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        --m_idle;
        // Only an empty queue ends the loop, and Stop empties the queue in the same step that sets
        // m_stopping.
        if (m_jobs.empty()) {
            break;
        }
        const ExtractionJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The lock is released during extraction so other workers can take jobs and Wait can read
        // outcomes.
        lock.unlock();
        Written written = Extract(archive, job, decoder);
        lock.lock();
        m_outcomes[job.number] = std::move(written);
        // notify_all is needed because waiters may be waiting for different numbers, and
        // notify_one could wake the wrong one.
        m_jobDone.notify_all();
    }
}

ExtractionPool::Written ExtractionPool::Extract(ZipArchive& archive, const ExtractionJob& job,
                                               EntryDecoder& decoder) const {
    const std::string target = m_clientPath + "/" + job.path;
    Written written;
    // errno from Create is read at once, before any other call can change it.
    written.file = EntryFile(m_folder, job.path).Create(job.executable);
    if (!written.file.IsValid()) {
        written.fault = ExtractionFault::OfPlacing(target, errno);
        return written;
    }
    const EntryDecoder::Output out{written.file, target};
    if (EntryDecoder::ReadsRaw(job)) {
        // Raw methods need no libzip handle. The local header is found where the central directory
        // places it, and the data starts past that header's own name and extra field.
        const std::optional<std::uint64_t> data = CentralDirectory::DataOffset(m_archiveFile, job.localHeader);
        written.fault = data ? decoder.Write(m_archiveFile, *data, job, out)
                             : ExtractionFault::OfArchive("no local header where the directory places it");
    } else {
        written.fault = ThroughLibzip(archive, job, decoder, out);
    }
    // A failed entry's unnamed file is dropped here, so a caller never receives both a file and a
    // fault.
    if (written.fault.IsFault()) {
        written.file = platform::FileDescriptor();
    }
    return written;
}

ExtractionFault ExtractionPool::ThroughLibzip(ZipArchive& archive, const ExtractionJob& job, EntryDecoder& decoder,
                                              const EntryDecoder::Output& out) const {
    // The handle is opened once per worker and kept across jobs; after a failed open, the next job
    // tries again.
    if (!archive.IsOpen()) {
        archive = ZipArchive(m_archivePath);
    }
    if (!archive.IsOpen()) {
        return archive.OpenFault();
    }
    // All four compared values must be reported valid by libzip, not only equal.
    constexpr zip_uint64_t kChecked = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // libzip must decode the entry the walk checked: the file may have changed since, or
    // libzip may read the directory otherwise.
    if (zip_stat_index(archive.Get(), job.index, 0, &stat) != 0 || (stat.valid & kChecked) != kChecked ||
        stat.size != job.size || stat.comp_size != job.compressedSize || stat.crc != job.crc ||
        stat.comp_method != job.method) {
        return ExtractionFault::OfArchive("libzip finds another entry in its place");
    }
    return decoder.Write(archive.Get(), job, out);
}
