/*
 * Works out default folder paths from environment variables, with the password database and the
 * user-dirs.dirs file as further sources. DefaultGameFolders resolves three base folders through
 * BaseFolder, which turns to HomeFolder when the variable gives no absolute path, then adds the
 * pictures folder. Nothing is created or cached here: the results are plain paths, and a later
 * call reads the environment again.
 */
#include "platform/store/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/FileRead.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

// The XDG rules ignore a variable that is unset, empty or not an absolute path.
std::optional<fs::path> AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails the same test, as its first character is the terminator.
    if (!value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

// The home folder is looked up after the variable has failed, so a set variable works even for a
// user without a home. With XDG_DATA_HOME unset and home /home/user, ".local/share" gives
// /home/user/.local/share.
Result<fs::path> BaseFolder(const char* variable, const char* homeRelative) {
    if (auto set = AbsoluteVariable(variable)) return *set;
    Result<fs::path> home = HomeFolder();
    if (!home)
        return MakeError(ErrorCode::Unavailable, std::string(variable) + " is not set and " + home.GetError().Message);
    return *home / homeRelative;
}

// Gives paths one spelling for comparison: "/home/user/" and "/home/user/." both become
// "/home/user", while the root stays "/". It works on text alone, so symbolic links are not
// resolved.
std::string FolderText(const fs::path& p) {
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

} // namespace

Result<fs::path> HomeFolder() {
    if (auto home = AbsoluteVariable("HOME")) return *home;
    // No usable $HOME (a service, a stripped environment): the account's own home folder.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no size, hence the fixed fallback. The strings in
    // entry point into this buffer, so it must outlive their use.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; a null found tells that case apart.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return fs::path(found->pw_dir);
    return MakeError(ErrorCode::Unavailable, "HOME is not set and the password database gives no home folder for "
                                             "this user; set HOME or start with --data-dir DIR");
}

fs::path PicturesFromUserDirs(const fs::path& userDirsFile, const fs::path& home) {
    // Read as a regular file only: never block on what sits at that path.
    Result<std::string> text = ReadRegularFile(userDirsFile, userDirsFile.string(), 64 << 10);
    if (!text) return {};
    constexpr std::string_view Key = "XDG_PICTURES_DIR=";
    size_t at = 0;
    while (at < text->size()) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        const std::string line = text->substr(at, end - at);
        // Stepping past the newline before the tests lets the continue below move on to the next
        // line.
        at = end + 1;
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, Key.size(), Key) != 0) continue;
        std::string value = line.substr(start + Key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With home /home/user, "$HOME/Pictures" in quotes loses the quotes, then its first five
        // characters, and becomes /home/user/Pictures.
        if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
        const fs::path path = FolderText(value);
        // "$HOME/" alone means the folder is turned off.
        if (path.is_absolute() && FolderText(path) != FolderText(home)) return path;
    }
    return {};
}

std::optional<fs::path> UserPicturesFolder() {
    Result<fs::path> home = HomeFolder();
    // A missing home is no error here: XDG_CONFIG_HOME may still lead to the file, and an empty
    // homePath skips the comparison with the home folder below.
    const fs::path homePath = home ? *home : fs::path();
    if (Result<fs::path> config = BaseFolder("XDG_CONFIG_HOME", ".config"))
        if (fs::path pictures = PicturesFromUserDirs(*config / "user-dirs.dirs", homePath); !pictures.empty())
            return pictures;
    if (auto set = AbsoluteVariable("XDG_PICTURES_DIR");
        set && (homePath.empty() || FolderText(*set) != FolderText(homePath)))
        return set;
    return std::nullopt;
}

Result<GameFolders> DefaultGameFolders() {
    Result<fs::path> data = BaseFolder("XDG_DATA_HOME", ".local/share");
    Result<fs::path> state = BaseFolder("XDG_STATE_HOME", ".local/state");
    Result<fs::path> config = BaseFolder("XDG_CONFIG_HOME", ".config");
    // One unresolved folder fails the whole call, so a caller never gets a partly filled
    // GameFolders.
    for (const Result<fs::path>* folder : {&data, &state, &config})
        if (!*folder)
            return MakeError(ErrorCode::Unavailable,
                             "cannot tell where to keep the game's files: " + folder->GetError().Message);
    GameFolders f{
        .Data = *data / "bladewheel", .State = *state / "bladewheel", .Config = *config / "bladewheel", .Pictures = {}};
    std::optional<fs::path> pictures = UserPicturesFolder();
    f.Pictures = pictures ? *pictures / "bladewheel" : f.Data;
    return f;
}

} // namespace bw
