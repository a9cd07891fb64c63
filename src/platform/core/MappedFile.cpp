#include "platform/core/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/core/FileRead.h"

#ifndef __EMSCRIPTEN__
#include <sys/mman.h>
#endif

namespace bw {

#ifdef __EMSCRIPTEN__

Result<MappedFile> MappedFile::Map(const std::filesystem::path&, const std::string& shownAs, uint64_t) {
    return MakeError(ErrorCode::Unsupported, shownAs + ": this build does not map files");
}

void MappedFile::Unmap() {}

void MappedFile::DropResident() const {}

#else

Result<MappedFile> MappedFile::Map(const std::filesystem::path& file, const std::string& shownAs, uint64_t maxBytes) {
    // The descriptor closes when this returns: the mapping does not need it once made.
    Result<OpenedFile> opened = OpenRegularFile(file, shownAs, maxBytes);
    if (!opened) return opened.GetError();
    const uint64_t size = opened->Size();
    if (size == 0) return MakeError(ErrorCode::InvalidValue, shownAs + ": the file is empty");
    // A private read-only mapping stays valid as long as nobody truncates the file in
    // place (reading a page past a shortened end raises SIGBUS). Package managers and
    // our own tools replace files by renaming a new one over the old, which leaves the
    // old file alive for as long as it is mapped, so this is the same bet FreeType and
    // HarfBuzz make when they map fonts; in exchange only the pages read are resident.
    void* at = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, opened->Descriptor(), 0);
    if (at == MAP_FAILED) return MakeError(ErrorCode::Io, shownAs + ": cannot map: " + std::strerror(errno));
    return MappedFile(static_cast<const uint8_t*>(at), size_t(size));
}

void MappedFile::DropResident() const {
    // The mapping is private and never written, so there is nothing of ours to lose:
    // a dropped page is the file's page again when it is next touched.
    if (_data) ::madvise(const_cast<uint8_t*>(_data), _size, MADV_DONTNEED);
}

void MappedFile::Unmap() {
    if (_data) ::munmap(const_cast<uint8_t*>(_data), _size);
    _data = nullptr;
    _size = 0;
}

#endif

MappedFile::~MappedFile() { Unmap(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Unmap();
        _data = std::exchange(other._data, nullptr);
        _size = std::exchange(other._size, 0);
    }
    return *this;
}

} // namespace bw
