// SettingsFile: settings.json, the small JSON object of settings kept beside the
// saves (the server, the render scale), each key read and written on its own so
// that one setting never loses another.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/Result.h"

namespace bw::app {

// Applies change to the file's object (a new one when the file is missing or damaged,
// logged) and writes it back atomically; Io on failure, the old file untouched.
Result<void> UpdateSettingsFile(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& change);
// The value of key in the file: nullopt when the file or the key is missing; an error
// when the file cannot be read or is not a JSON object.
Result<std::optional<nlohmann::json>> ReadSetting(const std::filesystem::path& file, const char* key);

} // namespace bw::app
