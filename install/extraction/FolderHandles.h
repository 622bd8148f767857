// The folders that files are written into, each opened beneath the client folder once
// and kept open, shared by the threads of one extraction, while it is among the folders
// used last: opening a folder beneath another walks every component of its path and
// takes two system calls with the close, which would double the cost of a small file.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "install/extraction/StringViewHash.h"
#include "platform/ConfinedFolder.h"

class FolderHandles {
public:
    // A folder open as ConfinedFolder::OpenFolder opens it; it stays open while held.
    using Handle = std::shared_ptr<const platform::FileDescriptor>;

    // Keeps at most about `capacity` folders open besides those held.
    FolderHandles(const platform::ConfinedFolder& root, std::size_t capacity);

    // The folder at `relative` beneath the root; null, with errno set, when it cannot be
    // opened. Any thread may call it.
    Handle Get(const std::string& relative);

private:
    using Order = std::list<std::string>;  // the folder used last at the front
    struct Kept {
        Handle handle;
        Order::iterator place;
    };
    // The folders are spread over shards by their hash, so that threads asking for
    // different folders seldom wait for one another.
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Kept, StringViewHash, std::equal_to<>> kept;
        Order order;
    };
    static constexpr std::size_t kShards = 16;

    const platform::ConfinedFolder& m_root;
    const std::size_t m_capacityPerShard;
    std::array<Shard, kShards> m_shards;
};
