/*
 * Moves received bytes to a writer thread in reused fixed-size blocks, so the receiving thread
 * waits on the disk only when all kBlocks buffers are in use. Append fills a block and queues it
 * under m_mutex; WriteBlocks writes queued blocks in order and returns their buffers to m_free.
 * After the first failed write nothing more is written, and Append and Finish return false.
 * Without a thread, Append writes directly.
 */
#include "install/download/ArchiveWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "install/download/ArchiveFile.h"

ArchiveWriter::ArchiveWriter(ArchiveFile& file) : m_file(file), m_writtenEnd(file.WritePosition()) {
    // Reserved, so that handing blocks back and forth never allocates.
    m_queue.reserve(kBlocks);
    m_free.reserve(kBlocks);
    try {
        m_thread = std::thread(&ArchiveWriter::WriteBlocks, this);
    } catch (const std::system_error&) {
        // No thread to be had: the download still goes on, writing as it receives.
    }
}

ArchiveWriter::~ArchiveWriter() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        // m_bDrop makes the thread leave without writing what is queued; only Finish writes the
        // rest.
        std::lock_guard lock(m_mutex);
        m_bDrop = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

bool ArchiveWriter::Append(const void* data, std::size_t size) {
    if (!m_thread.joinable()) {
        // There is no write after the first failure, so no bytes land beyond a gap.
        if (!m_bFailed && !m_file.Write(data, size)) {
            m_bFailed = true;
            m_writeError = errno;
        }
        m_writtenEnd.store(m_file.WritePosition(), std::memory_order_release);
        return !m_bFailed;
    }
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        if (!m_filling.data && !TakeBlock()) {
            return false;
        }
        // Takes what fits in the current block; the rest goes into the next block on the following
        // turn.
        const std::size_t part = std::min(size, kBlockSize - m_filling.size);
        std::memcpy(m_filling.data.get() + m_filling.size, next, part);
        m_filling.size += part;
        next += part;
        size -= part;
        if (m_filling.size == kBlockSize && !HandOver(false)) {
            return false;
        }
    }
    return HandOver(true);
}

bool ArchiveWriter::Finish() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            if (m_filling.size > 0 && !m_bFailed) {
                m_queue.push_back(std::move(m_filling));
            }
            m_bFinish = true;
        }
        m_filling = Block();
        m_queued.notify_one();
        m_thread.join();
    }
    return !m_bFailed;
}

bool ArchiveWriter::TakeBlock() {
    std::unique_lock lock(m_mutex);
    // Waits while every one of kBlocks buffers is queued or being written: a slow disk slows the
    // download here.
    m_freed.wait(lock, [this] { return m_bFailed || !m_free.empty() || m_nBlocks < kBlocks; });
    if (m_bFailed) {
        return false;
    }
    if (!m_free.empty()) {
        m_filling.data = std::move(m_free.back());
        m_free.pop_back();
    } else {
        m_filling.data.reset(new (std::nothrow) char[kBlockSize]);
        if (!m_filling.data) {
            return false;
        }
        ++m_nBlocks;
    }
    m_filling.size = 0;
    return true;
}

bool ArchiveWriter::HandOver(bool onlyToIdleWriter) {
    {
        std::lock_guard lock(m_mutex);
        if (m_bFailed) {
            return false;
        }
        // A partial block is queued only to an idle writer with an empty queue; otherwise it keeps
        // filling, so small chunks merge into larger writes.
        if (m_filling.size == 0 || (onlyToIdleWriter && (m_bWriting || !m_queue.empty()))) {
            return true;
        }
        m_queue.push_back(std::move(m_filling));
    }
    m_filling = Block();
    m_queued.notify_one();
    return true;
}

void ArchiveWriter::WriteBlocks() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return m_bDrop || m_bFinish || !m_queue.empty(); });
        // With m_bFinish set, the queue is emptied before the thread leaves.
        if (m_bDrop || m_queue.empty()) {
            return;
        }
        Block block = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        m_bWriting = true;
        // Writes without the lock, so Append can queue more meanwhile; m_bWriting tells HandOver
        // the writer is busy.
        lock.unlock();
        const bool written = m_file.Write(block.data.get(), block.size);
        const int error = errno;
        if (written) {
            m_writtenEnd.store(m_file.WritePosition(), std::memory_order_release);
        }
        lock.lock();
        m_bWriting = false;
        m_free.push_back(std::move(block.data));
        if (!written) {
            // Nothing after a gap may reach the file.
            m_bFailed = true;
            m_writeError = error;
            m_queue.clear();
        }
        // Wakes a TakeBlock waiting for a buffer, or, after a failure, one that must return false.
        m_freed.notify_one();
        if (m_bFailed) {
            return;
        }
    }
}
