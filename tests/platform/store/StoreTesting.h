// Helpers for tests of the stores and the services built on them: scratch folders,
// folders the process cannot write (even as root), raw file access and SQLite checks.
#pragma once

#include <filesystem>
#include <string>

namespace bw::testing {

// A fresh, empty folder under the system's temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

// Makes `folder` read-only for this process while it lives: mode 0555 and, when running
// as root, without the capability that ignores file modes. Effective() says whether
// writing there really fails (tests skip when the system cannot arrange it).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool Effective() const { return _effective; }

private:
    std::filesystem::path _folder;
    bool _droppedCapability = false;
    bool _effective = false;
};

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
// Every entry of `folder` with its bytes, as "name=bytes\n" lines in name order.
std::string Snapshot(const std::filesystem::path& folder);
// The first row of PRAGMA integrity_check on `file` ("ok" for a sound file), or the error.
std::string IntegrityCheck(const std::filesystem::path& file);
// Runs SQL on `file` with a plain SQLite connection; returns the error text, empty on success.
std::string ExecSql(const std::filesystem::path& file, const std::string& sql);

} // namespace bw::testing
