/*
 * Reads and stores the kept server address, decides what a link may do to it, and cuts the host
 * out of an address for display. ResolveLinkedServer only returns a decision: it writes nothing,
 * so its caller has to act on Forget and Offered.
 */
#include "app/ServerSetting.h"

#include "app/SettingsFile.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace bw::app {

std::string ConfiguredServer(const std::filesystem::path& file) {
    Result<std::optional<nlohmann::json>> kept = ReadSetting(file, "server");
    if (!kept) {
        Log::Warning("settings: " + kept.GetError().Message + "; playing without a leaderboard server");
        return {};
    }
    if (!*kept) return {};
    if (!(*kept)->is_string()) {
        Log::Warning("settings: " + file.string() + ": \"server\" is not a text; playing without a leaderboard server");
        return {};
    }
    return (*kept)->get<std::string>();
}

LinkedServer ResolveLinkedServer(const std::string& kept, const std::optional<std::string>& link) {
    if (!link) return {.Use = kept};
    // An empty link leaves Use empty, and asks to forget only if something is kept.
    if (link->empty()) return {.Forget = !kept.empty()};
    if (*link == kept) return {.Use = kept};
    return {.Use = kept, .Offered = *link};
}

std::string ServerHost(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || scheme == 0) return url;
    const size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    std::string host = url.substr(start, end - start);
    // Whoever the address names as its user is not the host: "https://boards.example.org@evil.org".
    if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
    return host.empty() ? url : host;
}

Result<void> StoreServerSetting(const std::filesystem::path& file, const std::string& server) {
    return UpdateSettingsFile(file, [&](nlohmann::json& j) {
        if (server.empty()) j.erase("server");
        else j["server"] = server;
    });
}

} // namespace bw::app
