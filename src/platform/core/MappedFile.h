// MappedFile: a file's bytes mapped read-only into memory, for loaders that read
// a large file here and there (a font's tables and the glyphs shown) and would
// waste memory copying all of it: only the pages actually touched become
// resident, and they are the page cache's, shared with every other process that
// maps the file. Move-only; the mapping ends with the object. Where there is no
// mmap (the browser build) Map fails with Unsupported and callers read the file
// (FileRead.h) instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/core/Result.h"

namespace bw {

class MappedFile {
public:
    // Whether this build can map files at all (false in the browser).
    static constexpr bool Supported() {
#ifdef __EMSCRIPTEN__
        return false;
#else
        return true;
#endif
    }

    // Maps a regular file of 1 to maxBytes bytes read-only. Errors name shownAs:
    // FileNotFound (missing), InvalidValue (not a regular file, empty, or larger
    // than maxBytes), Io (cannot be opened or mapped), Unsupported (no mmap here).
    static Result<MappedFile> Map(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes);

    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The file's bytes (null and 0 for an empty object); valid while the object lives.
    const uint8_t* data() const { return _data; }
    size_t size() const { return _size; }
    std::span<const uint8_t> Bytes() const { return {_data, _size}; }
    bool Empty() const { return _size == 0; }

    // Lets go of the pages read so far: they leave this process's resident memory (the
    // page cache keeps them) and come back, unchanged, when next read. For a loader that
    // has just checked the whole file and will read only parts of it from now on.
    void DropResident() const;

private:
    MappedFile(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    void Unmap();

    const uint8_t* _data = nullptr;
    size_t _size = 0;
};

} // namespace bw
