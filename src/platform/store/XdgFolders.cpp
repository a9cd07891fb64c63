#include "platform/store/XdgFolders.h"

#include <cstdlib>

namespace bw {
namespace {

// The XDG rules ignore a variable that is unset, empty or not an absolute path.
std::filesystem::path Folder(const char* variable, const char* homeRelative) {
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return std::filesystem::path(value) / "bladewheel";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / homeRelative / "bladewheel";
    return std::filesystem::path("bladewheel");
}

} // namespace

std::filesystem::path DefaultDataFolder() { return Folder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path DefaultStateFolder() { return Folder("XDG_STATE_HOME", ".local/state"); }

} // namespace bw
