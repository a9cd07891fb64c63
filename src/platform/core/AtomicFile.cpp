/*
 * Replaces a file's content through a temporary neighbour, with each step reporting failure as an
 * Io error that carries the system's own text. Every exit after the temporary file is created
 * either renames it or unlinks it. Since cleanup calls can overwrite errno, the code is saved
 * before them.
 */
#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <string>

namespace bw {
namespace {

Error IoFailure(const std::filesystem::path& file, const char* what, int code) {
    return MakeError(ErrorCode::Io, file.string() + ": " + what + ": " + std::strerror(code));
}

// One write may take only part of the bytes: if 4 of 10 are accepted, the loop goes on with the
// remaining 6. An interrupted call is repeated.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message.
            if (written == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

} // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    // A bare name such as "save.json" has no parent path; "." stands in for it.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // The rename replaces whatever is at the path: never a device, a FIFO or a folder.
    struct stat existing {};
    if (::stat(file.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return MakeError(ErrorCode::InvalidValue, file.string() + ": not a regular file; it is left as it is");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return MakeError(ErrorCode::Io, file.string() + ": cannot create the folder: " + ec.message());

    // It must be in the target's folder, because rename cannot cross file systems.
    std::string temp = (folder / fmt::format(".{}.tmp-XXXXXX", file.filename().string())).string();
    // mkostemp writes the chosen name over the X's in temp, which the later rename and unlink rely
    // on.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return IoFailure(file, "cannot create a temporary file", errno);
    ::fchmod(fd, 0644);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const int code = errno;
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return IoFailure(file, "write failed", written ? errno : code);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int renameCode = errno;
        ::unlink(temp.c_str());
        return IoFailure(file, "cannot move the new file into place", renameCode);
    }
    // The rename itself lasts only once the folder is on the disk.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace bw
