#include "install/ExtractionPool.h"

#include <algorithm>
#include <system_error>

#include "install/EntryFile.h"

namespace {

// Large enough that inflate and write run in long strides, small enough to stay in cache.
constexpr std::size_t kBufferSize = 1 << 20;
constexpr unsigned kMostThreads = 8;

}  // namespace

ExtractionPool::ExtractionPool(std::string archivePath, const platform::ConfinedFolder& folder)
    : m_archivePath(std::move(archivePath)),
      m_folder(folder),
      m_maxThreads(std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads)) {}

ExtractionPool::~ExtractionPool() { Stop(); }

void ExtractionPool::Submit(ExtractionJob job) {
    std::unique_lock lock(m_mutex);
    const std::uint64_t number = job.number;
    m_jobs.push_back(std::move(job));
    if (m_idle < m_jobs.size() && m_threads.size() < m_maxThreads) {
        try {
            m_threads.emplace_back(&ExtractionPool::Work, this);
        } catch (const std::system_error&) {
            if (m_threads.empty()) {
                // Nobody would ever take the job: it fails rather than waits forever.
                m_jobs.pop_back();
                m_outcomes[number] = false;
                return;
            }
        }
    }
    lock.unlock();
    m_jobReady.notify_one();
}

bool ExtractionPool::IsFinished(std::uint64_t number) {
    std::lock_guard lock(m_mutex);
    return m_outcomes.contains(number);
}

bool ExtractionPool::Wait(std::uint64_t number) {
    std::unique_lock lock(m_mutex);
    m_jobDone.wait(lock, [&] { return m_outcomes.contains(number); });
    const bool written = m_outcomes[number];
    m_outcomes.erase(number);
    return written;
}

void ExtractionPool::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const ExtractionJob& job : m_jobs) {
            m_outcomes[job.number] = false;
        }
        m_jobs.clear();
    }
    m_jobReady.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

void ExtractionPool::Work() {
    unzFile archive = nullptr;
    std::vector<char> buffer(kBufferSize);
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_jobReady.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        --m_idle;
        if (m_jobs.empty()) {
            break;
        }
        const ExtractionJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        const bool written = Extract(archive, job, buffer);
        lock.lock();
        m_outcomes[job.number] = written;
        m_jobDone.notify_all();
    }
    lock.unlock();
    if (archive) {
        unzClose(archive);
    }
}

bool ExtractionPool::Extract(unzFile& archive, const ExtractionJob& job,
                             std::vector<char>& buffer) const {
    if (!archive) {
        archive = unzOpen64(m_archivePath.c_str());
    }
    unz64_file_pos position = job.position;
    if (!archive || unzGoToFilePos64(archive, &position) != UNZ_OK ||
        unzOpenCurrentFile(archive) != UNZ_OK) {
        return false;
    }
    const EntryFile target(m_folder, job.path, job.number);
    platform::FileDescriptor file = target.Create(job.executable);
    bool written = file.IsValid();
    std::uint64_t total = 0;
    while (written) {
        const int got = unzReadCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got <= 0) {
            written = got == 0;
            break;
        }
        written = file.WriteAll(buffer.data(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
    }
    const bool created = file.IsValid();
    written = file.Close() && written;
    // minizip reports a CRC mismatch only here, once the data was read to its end; data
    // that ends before its declared size is never checked there, so the size is.
    written = unzCloseCurrentFile(archive) == UNZ_OK && written && total == job.size;
    if (!written && created) {
        target.Discard();
    }
    return written;
}
