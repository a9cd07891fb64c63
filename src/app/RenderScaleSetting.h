// RenderScaleSetting: the share of the screen's pixels the 3D scene is drawn at,
// as kept in settings.json beside the server ({"render_scale": 0.75}; no key: the
// build's default). A number pins the scale (0.25..1); "auto" lets frame times
// choose it (RenderScaleGovernor). In the browser the page's ?scale= writes it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/Result.h"

namespace bw::app {

// A render scale as the player writes it: "auto" is 0 (governed), a number 0.25..1
// pins it; anything else is InvalidValue.
Result<float> ParseRenderScale(std::string_view text);
// The scale kept as "render_scale" in `file` (0: governed), or fallback when the file
// or the key is missing, or is bad (logged).
float ConfiguredRenderScale(const std::filesystem::path& file, float fallback);
// Keeps `scale` as "render_scale" in `file` (0: "auto"; nullopt removes the key), the
// file's other keys as they were; a damaged file is replaced. Io on failure.
Result<void> StoreRenderScaleSetting(const std::filesystem::path& file, std::optional<float> scale);

} // namespace bw::app
