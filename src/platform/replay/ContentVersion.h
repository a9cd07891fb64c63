// ContentVersion: names a content folder by what is in it, so a replay can say which
// content it was played on. A 64-bit FNV-1a over every file's path (relative, sorted)
// and bytes: "c1-" and 16 hex digits. Any change of any file gives another version.
#pragma once

#include <filesystem>
#include <string>

#include "platform/core/Result.h"

namespace bw {

// The version of the content folder at root; Io or FileNotFound naming the file.
Result<std::string> ContentVersion(const std::filesystem::path& root);

} // namespace bw
