/*
 * Turns the player's text, or the JSON value kept under "render_scale", into one float in which 0
 * means "auto" and anything else is a pinned scale. ConfiguredRenderScale sends a JSON string
 * through ParseRenderScale and range-checks a JSON number itself; its errors end in a log line and
 * the caller's fallback. Storing maps the float back.
 */
#include "app/RenderScaleSetting.h"

#include <string>

#include "app/SettingsFile.h"
#include "platform/core/Log.h"
#include "platform/render/RenderScaleGovernor.h"

namespace bw::app {

Result<float> ParseRenderScale(std::string_view text) {
    if (text == "auto") return 0.0f;
    // Digits with an optional fraction, read by hand: the same in every locale (strtof
    // follows the decimal comma of some) and in the browser (no from_chars for floats).
    double value = 0, unit = 1;
    bool digits = false, point = false, bad = text.empty();
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            // The unit shrinks before it is used: "0.75" adds 7 * 0.1, then 5 * 0.01.
            if (point) value += (unit /= 10) * (c - '0');
            else value = value * 10 + (c - '0');
        } else {
            // A second point lands here too, as do signs, spaces and exponents.
            bad = true;
        }
    }
    if (bad || !digits || value < RenderScaleGovernor::MinScale || value > 1.0)
        return MakeError(ErrorCode::InvalidValue,
                         "render scale \"" + std::string(text) + "\": expected \"auto\" or a number from 0.25 to 1");
    return float(value);
}

float ConfiguredRenderScale(const std::filesystem::path& file, float fallback) {
    Result<std::optional<nlohmann::json>> kept = ReadSetting(file, "render_scale");
    if (!kept) {
        Log::Warning("settings: " + kept.GetError().Message + "; the render scale is the default");
        return fallback;
    }
    // A missing file or key is the normal case, so nothing is logged.
    if (!*kept) return fallback;
    const nlohmann::json& v = **kept;
    // Starts as the error, so a value that matches neither branch, such as true or 2, is reported
    // by the check below.
    Result<float> scale =
        MakeError(ErrorCode::InvalidValue, "render_scale: expected \"auto\" or a number from 0.25 to 1");
    if (v.is_string()) scale = ParseRenderScale(v.get<std::string>());
    else if (v.is_number() && v.get<double>() >= RenderScaleGovernor::MinScale && v.get<double>() <= 1.0)
        scale = float(v.get<double>());
    if (!scale) {
        Log::Warning("settings: " + file.string() + ": " + scale.GetError().Message + "; the default is used");
        return fallback;
    }
    return *scale;
}

Result<void> StoreRenderScaleSetting(const std::filesystem::path& file, std::optional<float> scale) {
    return UpdateSettingsFile(file, [&](nlohmann::json& j) {
        if (!scale) j.erase("render_scale");
        else if (*scale <= 0.0f) j["render_scale"] = "auto";
        else j["render_scale"] = *scale;
    });
}

} // namespace bw::app
