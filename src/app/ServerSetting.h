// ServerSetting: the leaderboard server the game plays on, as kept in settings.json
// ({"server": "https://boards.example.org"}): in the config folder on the desktop, in
// the browser's saves (the page's ?server= writes it). No server, the local games
// service plays as ever.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Result.h"

namespace bw::app {

// The server named by "server" in `file`, or "" (no file, no key, or a bad file: logged).
std::string ConfiguredServer(const std::filesystem::path& file);
// Keeps `server` as "server" in `file` (empty: removes it), the file's other keys as they
// were; a damaged file is replaced. Io on failure, the old file untouched.
Result<void> StoreServerSetting(const std::filesystem::path& file, const std::string& server);

// What a page's ?server= link does to the kept server. A link may forget the server
// (an empty one) or name the kept one at once; another server is only offered: the
// game plays on the kept one until the player confirms the offer (and only then keeps it).
struct LinkedServer {
    std::string Use{};     // the server to play on now ("": none)
    std::string Offered{}; // the link's server, to be confirmed first ("": nothing to ask)
    bool Forget = false;   // the link asks to forget the kept server
};
LinkedServer ResolveLinkedServer(const std::string& kept, const std::optional<std::string>& link);

// The host (and port, when the address names one) of a server's address, as a player
// reads it: "https://boards.example.org:8443/x" gives "boards.example.org:8443". An
// address that is not scheme://host gives itself.
std::string ServerHost(const std::string& url);

} // namespace bw::app
