// RotatingFile: a file of lines that never grows past a fixed size. When a line would
// take it past MaxBytes, the file is renamed to "<file>.1" (replacing the older one)
// and a fresh file starts, so at most about twice MaxBytes are ever kept. Each append
// goes out in one write() to a file opened with O_APPEND, so a crash loses at most the
// line being written. A failed write is retried with the next append (a full disk that
// clears, a folder made writable again): the file never stops for good. Not
// thread-safe: its owner serialises appends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/core/Result.h"

namespace bw {

class RotatingFile {
public:
    RotatingFile(std::filesystem::path file, uint64_t maxBytes);
    ~RotatingFile();
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;

    // Appends text (whole lines, each ending in '\n'), rotating first when it would not
    // fit. Errors (Io) say what failed; the caller decides how often to report them.
    Result<void> Append(std::string_view text);

    const std::filesystem::path& File() const { return _file; }
    // "<file>.1": the older file kept after a rotation.
    std::filesystem::path OlderFile() const;

private:
    Result<void> Open();
    void Rotate();

    std::filesystem::path _file;
    uint64_t _maxBytes = 0;
    int _fd = -1;
    uint64_t _size = 0;    // bytes in the current file
    bool _lineCut = false; // the last write stopped inside a line
};

} // namespace bw
