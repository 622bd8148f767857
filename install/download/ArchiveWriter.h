// Writes the archive's bytes on a thread of its own, so that receiving the next bytes
// never waits for the disk. The receiving thread copies what arrives into blocks, at
// most kBlocks of kBlockSize bytes (memory stays capped; it waits while all are in
// flight); the writer writes them in order, each at its offset in the archive file. A
// block goes to the writer when it is full, or at once when the writer has nothing to
// do, so the file trails the connection by little.
//
// After a failed write nothing more is written or taken. The thread ends in Finish, or
// in the destructor, which drops what is not written yet; the file is the caller's again
// after either.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ArchiveFile;

class ArchiveWriter {
public:
    static constexpr std::size_t kBlockSize = 4 * 1024 * 1024;
    static constexpr std::size_t kBlocks = 3;

    // Writes on from the file's write position.
    explicit ArchiveWriter(ArchiveFile& file);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Receiving thread: takes a copy of the bytes. False once a write has failed (or no
    // block could be had): nothing of them is taken.
    bool Append(const void* data, std::size_t size);
    // Receiving thread: writes everything taken and ends the thread; false when a write failed.
    bool Finish();
    // After Finish: the system's error (errno) of the write that failed; 0 when none did.
    int WriteError() const { return m_writeError; }
    // Any thread: the end of what is written to the file.
    std::int64_t WrittenEnd() const { return m_writtenEnd.load(std::memory_order_acquire); }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };

    bool TakeBlock();
    // Hands the block being filled to the writer; when `onlyToIdleWriter`, only if the
    // writer has nothing else to do.
    bool HandOver(bool onlyToIdleWriter);
    void WriteBlocks();

    ArchiveFile& m_file;
    std::atomic<std::int64_t> m_writtenEnd;
    // The receiving thread's own.
    Block m_filling;

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_freed;
    std::vector<Block> m_queue;
    std::vector<std::unique_ptr<char[]>> m_free;
    std::size_t m_nBlocks = 0;
    bool m_bWriting = false;
    bool m_bFinish = false;
    bool m_bDrop = false;
    bool m_bFailed = false;
    int m_writeError = 0;

    // Last: started once everything above is ready. Not joinable when no thread could be
    // started; the bytes are then written on the receiving thread.
    std::thread m_thread;
};
