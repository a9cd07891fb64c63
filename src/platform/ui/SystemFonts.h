// SystemFonts: finds the fonts the content names among the fonts installed on
// the system, through fontconfig, so the game does not ship copies of them.
// Content names a font by its usual file name ("fonts/DejaVuSans-Bold.ttf");
// a file at that path in the assets folder still wins (a build without
// fontconfig, such as the browser's, bundles its fonts there). The match is
// the installed font file of that name, wherever the distribution put it;
// failing that, fontconfig's best sans-serif TrueType face of the same weight,
// with one warning. No match at all is a MissingAsset error that says which
// package to install. Main thread only.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/Result.h"

namespace bw {

// True when this build looks fonts up through fontconfig.
bool HasSystemFonts();

// The installed font file for a content font path ("fonts/DejaVuSans.ttf").
Result<std::filesystem::path> FindSystemFont(const std::string& relPath);

} // namespace bw
