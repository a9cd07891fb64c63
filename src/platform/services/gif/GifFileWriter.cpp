/*
 * Assembles a GIF from a header, the held frame blocks and a trailer. GifWriteFile checks the
 * name, writes everything to a hidden temporary file in the target folder and passes it to
 * MoveIntoPlace, which finds a free name. Blocks are copied unchanged except for their two delay
 * bytes, computed from each frame's position. Once the temporary file exists, every failure path
 * unlinks it before returning the error.
 */
#include "platform/services/gif/GifFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace bw {
namespace {

Error IoError(const std::filesystem::path& path, const std::string& what, int code) {
    return MakeError(ErrorCode::Io, path.string() + ": " + what + ": " + std::strerror(code));
}

// Accepts 1 to 100 ASCII letters, digits, '-' or '_'. With no dot or path separator allowed, the
// stem stays a single name inside the folder.
bool StemIsSafe(const std::string& stem) {
    if (stem.empty() || stem.size() > 100) return false;
    for (char c : stem)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// GIF stores 16-bit numbers low byte first: 270 (0x010E) is written as 0E 01.
void PutShort(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}

std::vector<uint8_t> FileHeader(int width, int height) {
    std::vector<uint8_t> header = {'G', 'I', 'F', '8', '9', 'a'};
    PutShort(header, width);
    PutShort(header, height);
    header.insert(header.end(), {0x70, 0, 0}); // no global colour table; frames carry their own
    // NETSCAPE2.0 application extension: loop forever.
    header.insert(header.end(), {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01,
                                 0x00, 0x00, 0x00});
    return header;
}

// Delay of frame index, centiseconds: whole centiseconds whose running sum tracks index / fps.
int DelayCentiseconds(size_t index, int fps) {
    // At 15 fps the rounded frame times are 0, 7, 13, 20, so the delays run 7, 6, 7 and three
    // frames last exactly 20 centiseconds. Rounding each delay by itself would give 7 every time
    // and drift.
    const auto at = [fps](size_t i) { return std::lround(double(i) * 100.0 / fps); };
    // The minimum of 2 only matters above 50 fps: at 60 the second frame's step would be 1, and
    // raising it makes playback slower than asked.
    return int(std::max(2L, at(index + 1) - at(index)));
}

bool WriteAll(std::FILE* file, const void* data, size_t size) { return std::fwrite(data, 1, size, file) == size; }

// Moves temp to folder/<stem>[-n].gif without replacing any existing file.
Result<std::filesystem::path> MoveIntoPlace(const std::filesystem::path& temp, const std::filesystem::path& folder,
                                            const std::string& stem) {
    // The first try is the bare stem, so numbering starts at -2 and ends at -999.
    for (int n = 1; n <= 999; ++n) {
        std::string name = stem;
        if (n > 1) name.append("-").append(std::to_string(n));
        const std::filesystem::path target = folder / name.append(".gif");
#ifdef RENAME_NOREPLACE
        // The flag makes the existence check and the move a single step, so a file created in
        // between is not overwritten.
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EEXIST) continue;
        // EINVAL and ENOSYS mean the flag or the call is unsupported, so control falls through to
        // the plain rename below; other errors end the search.
        if (errno != EINVAL && errno != ENOSYS)
            return IoError(target, "cannot move the finished file into place", errno);
#endif
        // The file system cannot refuse to replace: check first instead.
        std::error_code ec;
        if (std::filesystem::exists(target, ec)) continue;
        if (::rename(temp.c_str(), target.c_str()) == 0) return target;
        return IoError(target, "cannot move the finished file into place", errno);
    }
    return MakeError(ErrorCode::Io, (folder / stem).string() + ".gif: every numbered name is taken");
}

} // namespace

std::string GifFileStem(const std::tm& localTime) {
    char text[32] = {};
    // With a four-digit year this makes 26 characters, which fits the buffer and passes
    // StemIsSafe.
    std::strftime(text, sizeof text, "bladewheel-%Y%m%d-%H%M%S", &localTime);
    return text;
}

Result<std::filesystem::path> GifWriteFile(const GifFileContent& content, const std::filesystem::path& folder,
                                           const std::string& stem) {
    assert(content.Frames && !content.Frames->empty() && "GifWriteFile: nothing to write");
    assert(content.Width > 0 && content.Height > 0 && content.Fps > 0 && "GifWriteFile: bad screen size or rate");
    if (!StemIsSafe(stem))
        return MakeError(ErrorCode::InvalidValue, "GIF file name \"" + stem + "\": not a plain name");
    if (folder.empty()) return MakeError(ErrorCode::InvalidValue, "GIF output folder: not set");

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return MakeError(ErrorCode::Io, folder.string() + ": cannot create the folder: " + ec.message());

    // Sharing the target's folder keeps the later rename on one file system. mkstemp fills in the
    // XXXXXX in place, so pattern holds the real name only after the call.
    std::string pattern = (folder / ("." + stem + "-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return IoError(folder, "cannot create a file", errno);
    const std::filesystem::path temp = pattern;
    ::fchmod(fd, 0644);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // Saved first, because close and unlink may overwrite errno.
        const int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return IoError(temp, "cannot open for writing", code);
    }
    // stdio uses this buffer until fclose, so it must outlive the stream.
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());

    const std::vector<uint8_t> header = FileHeader(content.Width, content.Height);
    bool ok = WriteAll(file, header.data(), header.size());
    size_t index = 0;
    for (const GifEncodedFrame& held : *content.Frames) {
        const GifEncodedFrame& frame = (index == 0 && content.First) ? *content.First : held;
        const std::vector<uint8_t>& block = frame.Block;
        assert(block.size() > GifEncodedFrame::DelayOffset + 2 && block[0] == 0x21 && block[1] == 0xF9 &&
               "GifWriteFile: frame block without its graphic control extension");
        const int delay = DelayCentiseconds(index, content.Fps);
        const uint8_t delayBytes[2] = {uint8_t(delay & 0xFF), uint8_t(delay >> 8)};
        const size_t after = GifEncodedFrame::DelayOffset + 2;
        // Bytes 0 to 3 come from the block, bytes 4 and 5 are the new delay, and the rest resumes
        // at byte 6. After one failure the && chain skips all further writes.
        ok = ok && WriteAll(file, block.data(), GifEncodedFrame::DelayOffset) && WriteAll(file, delayBytes, 2) &&
             WriteAll(file, block.data() + after, block.size() - after);
        ++index;
    }
    const uint8_t trailer = 0x3B;
    // fsync only covers what the kernel already has, so stdio's buffer must be flushed before it.
    ok = ok && WriteAll(file, &trailer, 1) && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    int code = ok ? 0 : errno;
    // The stream is closed even after a failed write, but the close error counts only if nothing
    // failed earlier, which keeps the first cause.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return IoError(temp, "cannot write", code ? code : EIO);
    }
    Result<std::filesystem::path> placed = MoveIntoPlace(temp, folder, stem);
    if (!placed) ::unlink(temp.c_str());
    return placed;
}

} // namespace bw
