/*
 * Appends text to a size-limited file through a descriptor that stays open between calls. Append
 * opens it on demand, uses the running byte count to decide whether to rotate, then writes. Rotate
 * leaves the descriptor closed, so Open must succeed again before the write; Open also takes the
 * byte count afresh from the file.
 */
#include "platform/core/RotatingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace bw {

RotatingFile::RotatingFile(std::filesystem::path file, uint64_t maxBytes)
    : _file(std::move(file)), _maxBytes(maxBytes) {}

RotatingFile::~RotatingFile() {
    if (_fd >= 0) ::close(_fd);
}

std::filesystem::path RotatingFile::OlderFile() const {
    std::filesystem::path older = _file;
    older += ".1";
    return older;
}

Result<void> RotatingFile::Open() {
    if (_fd >= 0) return {};
    std::error_code ec;
    // A bare file name has an empty parent path, and there is no folder to create.
    if (!_file.parent_path().empty()) std::filesystem::create_directories(_file.parent_path(), ec);
    if (ec) return MakeError(ErrorCode::Io, _file.string() + ": cannot create the folder: " + ec.message());
    _fd = ::open(_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (_fd < 0) return MakeError(ErrorCode::Io, _file.string() + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    _size = ::fstat(_fd, &st) == 0 ? uint64_t(st.st_size) : 0;
    return {};
}

void RotatingFile::Rotate() {
    ::close(_fd);
    // Without this, Open would return early and the next write would go to a closed descriptor.
    _fd = -1;
    std::error_code ec;
    std::filesystem::rename(_file, OlderFile(), ec);
    // If the rename fails the file is started over in place: bounded either way.
    if (ec) std::filesystem::resize_file(_file, 0, ec);
    _lineCut = false;
}

Result<void> RotatingFile::Append(std::string_view text) {
    if (Result<void> opened = Open(); !opened) return opened;
    // With a limit of 100 and 90 bytes present, 10 more still fit and 11 rotate. An empty file
    // never rotates, so a text larger than the limit is still written.
    if (_size > 0 && _size + text.size() > _maxBytes) {
        Rotate();
        if (Result<void> opened = Open(); !opened) return opened;
    }
    // After a cut-off write, the next line starts on a line of its own.
    std::string buffer;
    if (_lineCut) {
        buffer.reserve(text.size() + 1);
        buffer += '\n';
        buffer += text;
        text = buffer;
    }
    ssize_t written = -1;
    do {
        written = ::write(_fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written == ssize_t(text.size())) {
        _size += text.size();
        _lineCut = false;
        return {};
    }
    // Nothing was written, so the byte count and any pending line break stay as they were.
    if (written < 0) return MakeError(ErrorCode::Io, _file.string() + ": write failed: " + std::strerror(errno));
    _size += uint64_t(written);
    _lineCut = true;
    return MakeError(ErrorCode::Io, _file.string() + ": write cut short (disk full?)");
}

} // namespace bw
