/*
 * Both functions parse the whole file on each call and hold nothing in between. UpdateSettingsFile
 * reads, changes and rewrites the object, which is how the other keys survive; ReadSetting takes
 * one value out and leaves logging to its caller.
 */
#include "app/SettingsFile.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"

namespace bw::app {
namespace {

constexpr size_t MaxSettingsBytes = 64 * 1024;

} // namespace

Result<void> UpdateSettingsFile(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json j = nlohmann::json::object();
    std::error_code ec;
    if (std::filesystem::exists(file, ec))
        if (Result<std::string> text = ReadRegularFile(file, file.string(), MaxSettingsBytes)) {
            // The false turns parse exceptions off: bad text gives a discarded value, tested next.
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
    // Without the object test, an array would pass for a file that merely lacks the key.
    if (j.is_discarded() || !j.is_object())
        return MakeError(ErrorCode::ParseError, file.string() + " is not a JSON object");
    if (!j.contains(key)) return std::optional<nlohmann::json>();
    // A key holding JSON null still gives a filled optional, unlike a missing key.
    return std::optional<nlohmann::json>(std::move(j[key]));
}

} // namespace bw::app
