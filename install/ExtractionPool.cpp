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
                m_outcomes[number] = platform::FileDescriptor();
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

platform::FileDescriptor ExtractionPool::Wait(std::uint64_t number) {
    std::unique_lock lock(m_mutex);
    m_jobDone.wait(lock, [&] { return m_outcomes.contains(number); });
    platform::FileDescriptor written = std::move(m_outcomes[number]);
    m_outcomes.erase(number);
    return written;
}

void ExtractionPool::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const ExtractionJob& job : m_jobs) {
            m_outcomes[job.number] = platform::FileDescriptor();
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
    ZipArchive archive;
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
        platform::FileDescriptor written = Extract(archive, job, buffer);
        lock.lock();
        m_outcomes[job.number] = std::move(written);
        m_jobDone.notify_all();
    }
}

platform::FileDescriptor ExtractionPool::Extract(ZipArchive& archive, const ExtractionJob& job,
                                                 std::vector<char>& buffer) const {
    if (!archive.IsOpen()) {
        archive = ZipArchive(m_archivePath);
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The entry must be the one the walk checked, should the file have changed since.
    if (!archive.IsOpen() || zip_stat_index(archive.Get(), job.index, 0, &stat) != 0 ||
        (stat.valid & (ZIP_STAT_SIZE | ZIP_STAT_CRC)) != (ZIP_STAT_SIZE | ZIP_STAT_CRC) ||
        stat.size != job.size || stat.crc != job.crc) {
        return platform::FileDescriptor();
    }
    const ZipEntryReader entry(zip_fopen_index(archive.Get(), job.index, 0));
    if (!entry) {
        return platform::FileDescriptor();
    }
    platform::FileDescriptor file = EntryFile(m_folder, job.path).Create(job.executable);
    bool written = file.IsValid();
    std::uint64_t total = 0;
    while (written) {
        // libzip checks the CRC once the data is read to its end, and answers -1 when
        // it does not match; data that ends early is caught by the size below.
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (got <= 0) {
            written = got == 0;
            break;
        }
        written = file.WriteAll(buffer.data(), static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
    }
    if (!written || total != job.size) {
        return platform::FileDescriptor();
    }
    return file;
}
