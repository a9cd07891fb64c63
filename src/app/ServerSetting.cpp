#include "app/ServerSetting.h"

#include "app/SettingsFile.h"

#include <nlohmann/json.hpp>

#include "platform/core/AtomicFile.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

namespace bw::app {
namespace {

constexpr size_t MaxSettingsBytes = 64 * 1024;

} // namespace

std::string ConfiguredServer(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    Result<std::string> text = ReadRegularFile(file, file.string(), MaxSettingsBytes);
    if (!text) {
        Log::Warning("settings: " + text.GetError().Message + "; playing without a leaderboard server");
        return {};
    }
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || (j.contains("server") && !j["server"].is_string())) {
        Log::Warning("settings: " + file.string() +
                     " is not a JSON object with a \"server\" text; playing without a leaderboard server");
        return {};
    }
    return j.value("server", std::string());
}

LinkedServer ResolveLinkedServer(const std::string& kept, const std::optional<std::string>& link) {
    if (!link) return {.Use = kept};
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

Result<void> UpdateSettingsFile(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json j = nlohmann::json::object();
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
        if (Result<std::string> text = ReadRegularFile(file, file.string(), MaxSettingsBytes)) {
            nlohmann::json old = nlohmann::json::parse(*text, nullptr, false);
            if (!old.is_discarded() && old.is_object()) j = std::move(old);
            else Log::Warning("settings: " + file.string() + " was not a JSON object; written afresh");
        }
    change(j);
    return WriteFileAtomically(file, j.dump(2) + "\n");
}

Result<std::optional<nlohmann::json>> ReadSetting(const std::filesystem::path& file, const char* key) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::optional<nlohmann::json>();
    Result<std::string> text = ReadRegularFile(file, file.string(), MaxSettingsBytes);
    if (!text) return text.GetError();
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return MakeError(ErrorCode::ParseError, file.string() + " is not a JSON object");
    if (!j.contains(key)) return std::optional<nlohmann::json>();
    return std::optional<nlohmann::json>(std::move(j[key]));
}

Result<void> StoreServerSetting(const std::filesystem::path& file, const std::string& server) {
    return UpdateSettingsFile(file, [&](nlohmann::json& j) {
        if (server.empty()) j.erase("server");
        else j["server"] = server;
    });
}

} // namespace bw::app
