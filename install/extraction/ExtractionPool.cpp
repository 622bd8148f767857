/*
 * Runs the worker threads behind one mutex. Submit queues jobs and starts threads as they are
 * needed. A worker takes the front job, writes it through Extract without the lock, and leaves the
 * result in a ring of outcomes indexed by entry number modulo the window; Take and Wait hand
 * results back. m_idle, m_running and m_heldFiles decide whether a thread is started, whom to
 * wake, and what descriptor budget is left. The destructor calls Stop, which joins every thread.
 */
#include "install/extraction/ExtractionPool.h"

#include <algorithm>
#include <cerrno>
#include <sched.h>
#include <system_error>

#include "install/extraction/EntryFile.h"

namespace {

constexpr unsigned kMostThreads = 8;

// The CPUs this process may run on (an affinity mask from taskset or a container), which
// can be far fewer than the machine has.
unsigned UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // When the mask cannot be read, every hardware thread counts; hardware_concurrency may give 0,
    // which the constructor's clamp raises to 1.
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::thread::hardware_concurrency();
}

}  // namespace

ExtractionPool::ExtractionPool(int archiveFile, std::string archivePath, std::string clientPath,
                               FolderHandles& folders, std::size_t descriptors, std::size_t window)
    : m_archivePath(std::move(archivePath)),
      m_clientPath(std::move(clientPath)),
      m_folders(folders),
      m_archiveFile(archiveFile),
      m_maxThreads(std::clamp(UsableCpus(), 1u, kMostThreads)),
      m_descriptors(std::max<std::size_t>(descriptors, 1)),
      m_outcomes(std::max<std::size_t>(window, 1)) {}

ExtractionPool::~ExtractionPool() { Stop(); }

std::size_t ExtractionPool::RoomLocked() const {
    // Queued jobs, running jobs and unnamed files left in outcomes each hold, or will hold, a
    // descriptor: a budget of 256 with 10 queued, 8 running and 30 held leaves 208.
    const std::size_t holding = m_jobs.size() + m_running + m_heldFiles;
    return holding < m_descriptors ? m_descriptors - holding : 0;
}

std::size_t ExtractionPool::Room() {
    std::lock_guard lock(m_mutex);
    return RoomLocked();
}

void ExtractionPool::Submit(std::vector<ExtractionJob>& jobs) {
    if (jobs.empty()) {
        return;
    }
    std::unique_lock lock(m_mutex);
    for (ExtractionJob& job : jobs) {
        m_jobs.push_back(std::move(job));
    }
    jobs.clear();
    // Starts threads until there is one idle thread per queued job or the cap is reached: with 3
    // idle, 5 queued and a cap of 8, two start.
    while (m_idle < m_jobs.size() && m_threads.size() < m_maxThreads) {
        try {
            m_threads.emplace_back(&ExtractionPool::Work, this);
            ++m_idle;  // counted until it takes a job, so that no second thread is made for it
        } catch (const std::system_error& error) {
            if (m_threads.empty()) {
                // Nobody would ever take the jobs: they fail rather than wait forever.
                for (const ExtractionJob& job : m_jobs) {
                    Outcome& outcome = OutcomeOf(job.number);
                    outcome.written.fault = ExtractionFault::OfSystem("a worker thread", error.code().value());
                    outcome.ready = true;
                }
                m_jobs.clear();
                return;
            }
            break;
        }
    }
    // One wake-up: the thread it wakes wakes the next while jobs are left, so that the
    // caller, whose turns hold everyone back, pays for one system call per batch.
    const bool wake = m_idle > 0;
    lock.unlock();
    if (wake) {
        m_jobReady.notify_one();
    }
}

bool ExtractionPool::Take(std::uint64_t number, Written& written) {
    std::lock_guard lock(m_mutex);
    Outcome& outcome = OutcomeOf(number);
    if (!outcome.ready) {
        return false;
    }
    // Clearing ready frees the slot for entry number + window; a file the caller now holds no
    // longer counts against the budget.
    written = std::move(outcome.written);
    outcome.ready = false;
    if (written.file.IsValid()) {
        --m_heldFiles;
    }
    return true;
}

ExtractionPool::Written ExtractionPool::Wait(std::uint64_t number) {
    WaitFor(number, 0);
    Written written;
    Take(number, written);
    return written;
}

void ExtractionPool::WaitFor(std::uint64_t number, std::size_t room) {
    std::unique_lock lock(m_mutex);
    // Work reads these to wake the caller only when its outcome, or enough room, has come.
    // ExtractionRun numbers entries from 1, so 0 stands for nothing awaited.
    m_awaited = number;
    m_awaitedRoom = room;
    m_jobDone.wait(lock, [&] { return OutcomeOf(number).ready || (room != 0 && RoomLocked() >= room); });
    m_awaited = 0;
    m_awaitedRoom = 0;
}

void ExtractionPool::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // A caller waiting on a dropped job gets an ECANCELED outcome rather than blocking.
        for (const ExtractionJob& job : m_jobs) {
            Outcome& outcome = OutcomeOf(job.number);
            outcome.written.fault = ExtractionFault::OfSystem(m_archivePath, ECANCELED);
            outcome.ready = true;
        }
        m_jobs.clear();
    }
    // Idle workers wake to an empty queue and leave; a running worker finishes its job before join
    // returns.
    m_jobReady.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

void ExtractionPool::Work() {
    // Each worker owns its libzip handle and decoder, so only the state under m_mutex is shared.
    ZipArchive archive;
    EntryDecoder decoder(m_archivePath);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Counted idle by Submit when made, by itself afterwards.
        m_jobReady.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        // Also on the way out, balancing the count that Submit or the loop's last step added.
        --m_idle;
        // Stop empties the queue before it wakes anyone, so an empty queue here means stopping.
        if (m_jobs.empty()) {
            break;
        }
        const ExtractionJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Keeps the job counted against the budget between leaving the queue and reaching its
        // outcome.
        ++m_running;
        const bool wakeAnother = !m_jobs.empty() && m_idle > 0;
        lock.unlock();
        if (wakeAnother) {
            m_jobReady.notify_one();
        }
        Written written = Extract(archive, job, decoder);
        lock.lock();
        --m_running;
        if (written.file.IsValid()) {
            ++m_heldFiles;
        }
        Outcome& outcome = OutcomeOf(job.number);
        outcome.written = std::move(written);
        outcome.ready = true;
        // Only the caller waits for outcomes, and only for the one it named or for room.
        if (job.number == m_awaited || (m_awaitedRoom != 0 && RoomLocked() >= m_awaitedRoom)) {
            m_jobDone.notify_one();
        }
        ++m_idle;
    }
}

ExtractionPool::Written ExtractionPool::Extract(ZipArchive& archive, const ExtractionJob& job,
                                               EntryDecoder& decoder) const {
    const std::string target = m_clientPath + "/" + job.path;
    // For "a/b/c.txt" the folder is "a/b" and the name "c.txt"; a path without a slash takes the
    // empty folder.
    const std::size_t slash = job.path.rfind('/');
    Written written;
    const FolderHandles::Handle folder =
        m_folders.Get(slash == std::string::npos ? std::string() : job.path.substr(0, slash));
    if (!folder) {
        written.fault = ExtractionFault::OfPlacing(target, errno);
        return written;
    }
    const EntryFile file(folder->Get(), slash == std::string::npos ? job.path : job.path.substr(slash + 1));
    written.file = file.Create(job.executable);
    if (!written.file.IsValid()) {
        written.fault = ExtractionFault::OfPlacing(target, errno);
        return written;
    }
    const EntryDecoder::Output out{written.file, target};
    written.fault = EntryDecoder::ReadsRaw(job) ? decoder.Write(m_archiveFile, job, out)
                                                : ThroughLibzip(archive, job, decoder, out);
    if (written.fault.IsFault()) {
        // Dropping the descriptor discards the unnamed file, so a failed entry leaves nothing on
        // disk.
        written.file = platform::FileDescriptor();
    } else if (job.nameAtOnce && file.Name(written.file)) {
        written.named = true;
        if (!written.file.Close()) {
            written.fault = ExtractionFault::OfPlacing(target, errno);
        }
    }
    return written;
}

ExtractionFault ExtractionPool::ThroughLibzip(ZipArchive& archive, const ExtractionJob& job, EntryDecoder& decoder,
                                              const EntryDecoder::Output& out) const {
    // Opens on the first entry that needs libzip; after a failed open, each later such entry tries
    // again.
    if (!archive.IsOpen()) {
        archive = ZipArchive(m_archivePath);
    }
    if (!archive.IsOpen()) {
        return archive.OpenFault();
    }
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
