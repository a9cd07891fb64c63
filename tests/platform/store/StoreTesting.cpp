/*
 * Gives store tests scratch folders, folders that refuse writes, and file and SQLite access that
 * bypasses the store. Refusing writes rests on the folder's mode and, for root, on the effective
 * capabilities, a state outside the object that its destructor puts back. A read-only guard must
 * therefore end before the scratch folder around it is removed. The byte helpers report no errors,
 * while the SQLite helpers return theirs as text.
 */
#include "StoreTesting.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <map>
#include <sqlite3.h>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace bw::testing {
namespace fs = std::filesystem;

namespace {

constexpr unsigned DacCapabilities = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Changes only the effective set. The permitted set is left alone, which is what allows switching
// back on later. Version 3 uses two 32-bit words, and both capabilities lie in the first.
bool SetEffectiveDac(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    if (on) data[0].effective |= DacCapabilities & data[0].permitted;
    else data[0].effective &= ~DacCapabilities;
    return syscall(SYS_capset, &header, data) == 0;
}

// Tries a real write, because mode bits do not tell what root may do.
bool CanCreateIn(const fs::path& folder) {
    const fs::path probe = folder / ".write-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "bw-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    _path = pattern;
}

// A folder is visited before it is entered, so its rights are added in time. The error codes keep
// the destructor from throwing.
TempFolder::~TempFolder() {
    std::error_code ec;
    // Read-only folders left by a test would block removal.
    for (auto it = fs::recursive_directory_iterator(_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(_path, ec);
}

// The probe must come last, after both mode and capabilities have changed.
ReadOnlyFolder::ReadOnlyFolder(fs::path folder) : _folder(std::move(folder)) {
    std::error_code ec;
    fs::permissions(_folder, fs::perms(0555), ec);
    if (::geteuid() == 0) _droppedCapability = SetEffectiveDac(false);
    _effective = !CanCreateIn(_folder);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (_droppedCapability) SetEffectiveDac(true);
    std::error_code ec;
    fs::permissions(_folder, fs::perms(0755), ec);
}

// A file that cannot be opened gives an empty string.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Snapshot(const fs::path& folder) {
    // The map sorts the names, since directory order is unspecified.
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        entries[entry.path().filename().string()] = entry.is_regular_file() ? ReadBytes(entry.path()) : "<folder>";
    std::string result;
    for (const auto& [name, bytes] : entries) result += name + "=" + bytes + "\n";
    return result;
}

std::string IntegrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string verdict;
    // Without the create flag, a missing file is an error.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        verdict = std::string("cannot open: ") + sqlite3_errmsg(db);
    } else {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        else verdict = std::string("check failed: ") + sqlite3_errmsg(db);
        sqlite3_finalize(check);
    }
    sqlite3_close_v2(db);
    return verdict;
}

std::string ExecSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
    } else {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) error = message ? message : "?";
        sqlite3_free(message);
    }
    // Closing is needed even after a failed open, which can still leave a handle.
    sqlite3_close_v2(db);
    return error;
}

} // namespace bw::testing
