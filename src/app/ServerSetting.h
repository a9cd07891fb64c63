// ServerSetting: the leaderboard server the game plays on, as kept in settings.json
// ({"server": "https://boards.example.org"}): in the config folder on the desktop, in
// the browser's saves (the page's ?server= writes it). No server, the local games
// service plays as ever.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/Result.h"

namespace bw::app {

// The server named by "server" in `file`, or "" (no file, no key, or a bad file: logged).
std::string ConfiguredServer(const std::filesystem::path& file);
// Keeps `server` as "server" in `file` (empty: removes it), the file's other keys as they
// were; a damaged file is replaced. Io on failure, the old file untouched.
Result<void> StoreServerSetting(const std::filesystem::path& file, const std::string& server);

} // namespace bw::app
