// FolderLock: an advisory lock on a data folder, so that two copies of the game
// never share one set of stores. The lock is an flock on "<folder>/bladewheel.lock",
// held while the object lives and released by the kernel if the process dies.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/core/Result.h"

namespace bw {

class FolderLock {
public:
    // Takes the lock on `folder` (created when missing) without waiting. Errors:
    // Unavailable when another process holds it; Io when the lock file cannot be
    // made (a read-only or full folder: the stores then fall back on their own).
    static Result<std::unique_ptr<FolderLock>> Acquire(const std::filesystem::path& folder);

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    const std::filesystem::path& File() const { return _file; }

private:
    FolderLock(int fd, std::filesystem::path file) : _fd(fd), _file(std::move(file)) {}
    int _fd = -1;
    std::filesystem::path _file;
};

} // namespace bw
