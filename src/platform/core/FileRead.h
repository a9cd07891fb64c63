// FileRead: reading a whole file that came from outside the program (content, saved
// settings) without being fooled by what is at its path: only a regular file is read
// (a FIFO, a device or a folder is refused at once, without blocking), and never more
// than a limit, checked before anything is allocated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace bw {

// Size limits of the kinds of content file: far above anything the game ships, far
// below what would exhaust a phone's memory.
constexpr uint64_t MaxJsonFileBytes = uint64_t(16) << 20;  // scenes, templates, materials, settings
constexpr uint64_t MaxMeshFileBytes = uint64_t(64) << 20;  // glTF and its buffers
constexpr uint64_t MaxImageFileBytes = uint64_t(32) << 20; // PNG
constexpr uint64_t MaxFontFileBytes = uint64_t(32) << 20;  // TTF

// The bytes of `file`, at most maxBytes. Errors name `shownAs`: FileNotFound (missing,
// or a name the file system refuses), InvalidValue (not a regular file, or too large),
// Io (cannot be read).
Result<std::string> ReadRegularFile(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes);
// The same, as bytes for a binary loader (read once into the vector it returns).
Result<std::vector<uint8_t>> ReadRegularFileBytes(const std::filesystem::path& file, const std::string& shownAs,
                                                  uint64_t maxBytes);

// A file opened read-only by OpenRegularFile, closed when the object goes. Move-only.
class OpenedFile {
public:
    OpenedFile() = default;
    ~OpenedFile();
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    int Descriptor() const { return _fd; }
    // The size when it was opened, bytes (at most the limit it was opened with).
    uint64_t Size() const { return _size; }

private:
    friend Result<OpenedFile> OpenRegularFile(const std::filesystem::path&, const std::string&, uint64_t);
    int _fd = -1;
    uint64_t _size = 0;
};

// Opens `file` read-only without blocking (a FIFO with no writer would wait forever) and
// checks that it is a regular file of at most maxBytes; the errors of ReadRegularFile.
Result<OpenedFile> OpenRegularFile(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes);

// Whether `file` is a regular file of at most maxBytes, without reading it; the same errors.
Result<void> CheckRegularFile(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes);

// A glTF file (.gltf text or .glb binary) read whole for a glTF parser: within the
// mesh size limit, and with its JSON nesting no deeper than a recursive parser can take.
Result<std::string> ReadGltfFile(const std::filesystem::path& file, const std::string& shownAs);

// "12 MiB", "300 KiB": a size for a message.
std::string ByteSizeText(uint64_t bytes);

} // namespace bw
