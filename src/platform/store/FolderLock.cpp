/*
 * Ties the exclusive flock on a folder to the lifetime of one descriptor: Acquire opens and locks
 * the file without waiting, and the destructor closes it, leaving the file on disk.
 */
#include "platform/store/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace bw {

Result<std::unique_ptr<FolderLock>> FolderLock::Acquire(const std::filesystem::path& folder) {
    std::error_code ec;
    // The error code is not checked: without a folder the open below fails and reports the cause.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / "bladewheel.lock";
    // O_NOFOLLOW: a link planted in the folder must not make us create or lock another file.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return MakeError(ErrorCode::Io, file.string() + ": cannot open the lock file: " + std::strerror(errno));
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved before close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return MakeError(ErrorCode::Unavailable,
                             "another Bladewheel is running with this data folder (" + folder.string() + ")");
        return MakeError(ErrorCode::Io, file.string() + ": cannot lock: " + std::strerror(err));
    }
    return std::unique_ptr<FolderLock>(new FolderLock(fd, file));
}

FolderLock::~FolderLock() {
    if (_fd >= 0) ::close(_fd);
}

} // namespace bw
