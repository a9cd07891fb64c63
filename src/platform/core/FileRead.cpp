/*
 * Opens and reads files through POSIX descriptors under a byte limit. OpenRegularFile is the
 * single gate: it opens, inspects and measures a file through one descriptor, and the checking and
 * reading functions build on it. The readers share one template loop, which starts from the size
 * seen at opening and copes with a file that grows or shrinks meanwhile. The glTF reader adds a
 * check of JSON nesting. Failures come back as Result errors that carry the caller's display name.
 */
#include "platform/core/FileRead.h"

#include "platform/core/LoadContext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace bw {
namespace {

Error OpenError(int err, const std::string& shownAs) {
    // These four mean the path leads to no file. Other failures, such as EACCES on a file that
    // exists, become Io below.
    if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP)
        return MakeError(ErrorCode::FileNotFound, shownAs + ": file not found (" + std::strerror(err) + ")");
    return MakeError(ErrorCode::Io, shownAs + ": cannot open: " + std::strerror(err));
}

} // namespace

OpenedFile::~OpenedFile() {
    // -1 marks an object that owns nothing, as after a move; 0 is a valid descriptor.
    if (_fd >= 0) ::close(_fd);
}

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : _fd(std::exchange(other._fd, -1)), _size(std::exchange(other._size, 0)) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    // Without this test, self-assignment would close the descriptor and then keep its number as if
    // it were still open.
    if (this != &other) {
        if (_fd >= 0) ::close(_fd);
        _fd = std::exchange(other._fd, -1);
        _size = std::exchange(other._size, 0);
    }
    return *this;
}

Result<OpenedFile> OpenRegularFile(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes) {
    OpenedFile opened;
    // O_CLOEXEC keeps the descriptor out of programs started by exec; O_NOCTTY stops a terminal at
    // this path from becoming the controlling one.
    opened._fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (opened._fd < 0) return OpenError(errno, shownAs);
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced in between. The early returns close it through the destructor of opened.
    if (::fstat(opened._fd, &st) != 0)
        return MakeError(ErrorCode::Io, shownAs + ": cannot read: " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return MakeError(ErrorCode::InvalidValue, shownAs + ": not a regular file");
    opened._size = uint64_t(st.st_size);
    if (opened._size > maxBytes)
        return MakeError(ErrorCode::InvalidValue, shownAs + ": the file is " + ByteSizeText(opened._size) +
                                                      ", larger than the limit of " + ByteSizeText(maxBytes));
    return opened;
}

std::string ByteSizeText(uint64_t bytes) {
    // Rounds down to whole units: 1536 bytes gives "1 KiB".
    if (bytes >= (uint64_t(1) << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (uint64_t(1) << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

Result<void> CheckRegularFile(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes) {
    Result<OpenedFile> opened = OpenRegularFile(file, shownAs, maxBytes);
    if (!opened) return opened.GetError();
    return {};
}

namespace {

// Reads into any contiguous byte container (std::string for text, a byte vector for binary
// files), so that each kind of caller gets its bytes without a second copy.
template <class Bytes>
Result<Bytes> ReadInto(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes) {
    Result<OpenedFile> opened = OpenRegularFile(file, shownAs, maxBytes);
    if (!opened) return opened.GetError();
    const int fd = opened->Descriptor();
    Bytes bytes;
    bytes.resize(size_t(opened->Size()));
    size_t got = 0;
    // The file may change size while it is read: stop at its end, and never read past the limit.
    for (;;) {
        // A full buffer doesn't prove the end was reached, so it grows and reads again. A 10-byte
        // file fills 10 bytes, grows to 4096 (if the limit allows), reads 0 and stops with got at
        // 10.
        if (got == bytes.size()) {
            if (bytes.size() >= maxBytes) break;
            bytes.resize(std::min<size_t>(size_t(maxBytes), std::max<size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return MakeError(ErrorCode::Io, shownAs + ": cannot read: " + std::strerror(errno));
        if (n == 0) break;
        got += size_t(n);
    }
    // At the limit, one extra byte tells a file of exactly maxBytes, which is accepted, from one
    // that has grown beyond it.
    if (got == bytes.size() && got >= maxBytes) {
        char probe = 0;
        if (::read(fd, &probe, 1) == 1)
            return MakeError(ErrorCode::InvalidValue,
                             shownAs + ": the file grew past the limit of " + ByteSizeText(maxBytes));
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

Result<std::string> ReadRegularFile(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes) {
    return ReadInto<std::string>(file, shownAs, maxBytes);
}

Result<std::vector<uint8_t>> ReadRegularFileBytes(const std::filesystem::path& file, const std::string& shownAs,
                                                  uint64_t maxBytes) {
    return ReadInto<std::vector<uint8_t>>(file, shownAs, maxBytes);
}

Result<std::string> ReadGltfFile(const std::filesystem::path& file, const std::string& shownAs) {
    constexpr int MaxNesting = 64;
    Result<std::string> bytes = ReadRegularFile(file, shownAs, MaxMeshFileBytes);
    if (!bytes) return bytes;
    std::string_view json = *bytes;
    // A binary file: a 12-byte header, then the JSON chunk's length, its type and its text.
    if (json.size() >= 20 && json.substr(0, 4) == "glTF") {
        uint32_t length = 0;
        // substr cuts a length that runs past the end down to the bytes present; the size test
        // above keeps offset 20 valid, as substr throws beyond the end.
        std::memcpy(&length, json.data() + 12, 4);
        json = json.substr(20, length);
    }
    if (JsonNestingDepth(json, MaxNesting + 1) > MaxNesting)
        return MakeError(ErrorCode::InvalidValue,
                         shownAs + ": the JSON nests deeper than " + std::to_string(MaxNesting) + " levels");
    // Returns the whole file, binary header included; json was only a view for the check.
    return bytes;
}

} // namespace bw
