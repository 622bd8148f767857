#include "platform/FileCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileDescriptor.h"

namespace platform {

namespace {

bool CopyThroughBuffer(int from, const FileDescriptor& to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) {
            return true;
        }
        if (got < 0 && errno != EINTR) {
            return false;
        }
        if (got > 0 && !to.WriteAll(buffer.data(), static_cast<std::size_t>(got))) {
            return false;
        }
    }
}

// In the kernel, without passing the bytes through the process (a file system that can
// share blocks shares them). A file the kernel cannot copy so (across file systems on an
// older kernel, or one whose size it reports as 0, as /proc's) goes through a buffer.
bool CopyData(int from, const FileDescriptor& to) {
    bool copiedAny = false;
    ssize_t copied = 0;
    while ((copied = ::copy_file_range(from, nullptr, to.Get(), nullptr, 1 << 30, 0)) > 0 ||
           (copied < 0 && errno == EINTR)) {
        copiedAny = copiedAny || copied > 0;
    }
    if (copiedAny) {
        return copied == 0;
    }
    return CopyThroughBuffer(from, to);
}

}  // namespace

bool CopyFile(const std::string& from, const std::string& to) {
    const auto fail = [](LONG code) {
        SetLastError(static_cast<DWORD>(code));
        return false;
    };
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sourceInfo {};
    if (!source.IsValid() || ::fstat(source.Get(), &sourceInfo) != 0) {
        return fail(Win32ErrorFromErrno(errno));
    }
    struct stat targetInfo {};
    if (::stat(to.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
        targetInfo.st_ino == sourceInfo.st_ino) {
        return fail(ERROR_SHARING_VIOLATION);
    }

    std::string temporary = to + ".XXXXXX";
    FileDescriptor target(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!target.IsValid()) {
        return fail(Win32ErrorFromErrno(errno));
    }
    const mode_t mode = sourceInfo.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    if (!CopyData(source.Get(), target) || ::fchmod(target.Get(), mode) != 0 || !target.Close() ||
        ::rename(temporary.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(Win32ErrorFromErrno(error));
    }
    return true;
}

}  // namespace platform
