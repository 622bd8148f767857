// Removing a file (stands for _wremove).
#pragma once

#include <string>

namespace platform {

// Removes `path` as remove() does: true when the name is gone, else false with errno set.
// The name is gone when it returns; the storage of the file is released a moment later,
// on a thread of its own, as freeing a large file's blocks takes tens of milliseconds
// that the caller need not wait for.
bool RemoveFile(const std::string& path);

}  // namespace platform
