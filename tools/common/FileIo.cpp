// Atomic file writes for the generators.
#include "FileIo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace bw::tools {

// Puts the bytes in a .tmp file beside the destination and renames it over the target, so a
// failure before the rename leaves an existing target as it was. Filesystem errors arrive through
// an error_code, and the caller gets false plus a message. The other helpers build output paths
// and print such a message.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = path + ": cannot create folder: " + ec.message();
            return false;
        }
    }
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = temp.string() + ": cannot open for writing";
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes the stream's buffered bytes out now, so that the check below sees a failed write
        // before the rename.
        out.flush();
        if (!out) {
            error = temp.string() + ": write failed (disk full?)";
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        error = path + ": cannot move the new file into place: " + ec.message();
        // This call overwrites ec, so the message has to be built first.
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

std::string JoinPath(const std::string& root, const std::string& relative) {
    return (std::filesystem::path(root) / relative).string();
}

int ReportFailure(const char* tool, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return 1;
}

} // namespace bw::tools
