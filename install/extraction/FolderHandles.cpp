/*
 * Hands out shared folder descriptors from sixteen shards chosen by hash. Each shard pairs a map
 * with a list ordered by last use: a hit moves the folder to the front, and an insert past the
 * shard's capacity drops the folder at the back.
 */
#include "install/extraction/FolderHandles.h"

#include <algorithm>

FolderHandles::FolderHandles(const platform::ConfinedFolder& root, std::size_t capacity)
    : m_root(root), m_capacityPerShard(std::max<std::size_t>(capacity / kShards, 1)) {}

FolderHandles::Handle FolderHandles::Get(const std::string& relative) {
    Shard& shard = m_shards[StringViewHash{}(relative) % kShards];
    {
        std::lock_guard lock(shard.mutex);
        if (const auto found = shard.kept.find(relative); found != shard.kept.end()) {
            // Splice moves the list node without copying it, so the iterator stored in Kept stays
            // valid.
            shard.order.splice(shard.order.begin(), shard.order, found->second.place);
            return found->second.handle;
        }
    }
    // Opened outside the lock: the other threads go on meanwhile.
    auto opened = std::make_shared<const platform::FileDescriptor>(m_root.OpenFolder(relative));
    if (!opened->IsValid()) {
        return nullptr;
    }
    // Dropping the last handle closes the folder, and a thread still holding a copy keeps it open.
    Handle evicted;  // closed after the lock is released
    std::lock_guard lock(shard.mutex);
    const auto [kept, added] = shard.kept.try_emplace(relative);
    if (!added) {
        // The descriptor this thread opened is dropped with `opened`.
        return kept->second.handle;  // another thread opened it first
    }
    shard.order.push_front(relative);
    kept->second = {std::move(opened), shard.order.begin()};
    if (shard.kept.size() > m_capacityPerShard) {
        const auto last = shard.kept.find(shard.order.back());
        evicted = std::move(last->second.handle);
        shard.kept.erase(last);
        shard.order.pop_back();
    }
    return kept->second.handle;
}
