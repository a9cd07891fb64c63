// AtomicFile: replacing a small file so that a crash or power cut at any moment
// leaves either the old file or the new one, never a part of either. The bytes
// go to a temporary file beside the target, are flushed to the disk, and the
// temporary file is renamed over the target; the folder is flushed after.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/core/Result.h"

namespace bw {

// Writes bytes as the whole new content of file (its folder is created). On failure
// (ErrorCode::Io, naming the file) the old file is untouched and no temporary is left.
// Something at the path other than a regular file (a device node, a FIFO, a folder) is
// never replaced: InvalidValue.
Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace bw
