// FileIo: how the generators put their output on disk. A file is written to a
// temporary name beside its destination and renamed into place, so a failed
// or interrupted run never leaves a half-written asset behind.
#pragma once

#include <string>
#include <string_view>

namespace bw::tools {

// Writes bytes to path (creating parent folders); on failure returns false and
// sets error to a message naming the path and the cause.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string& error);

// Joins an output root and a relative asset path ("meshes/wheel.gltf").
std::string JoinPath(const std::string& root, const std::string& relative);

// Reports a failed write on stderr in the generators' common form; returns 1 (the exit status).
int ReportFailure(const char* tool, const std::string& error);

} // namespace bw::tools
