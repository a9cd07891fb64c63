// Mappings: what this process has mapped of a file, read from /proc/self/smaps, for
// tests of loaders that map files instead of copying them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace bw::testing {

// The resident bytes of this process's mappings of `file`; nullopt when none maps it.
inline std::optional<uint64_t> MappedResidentBytes(const std::filesystem::path& file) {
    const std::string wanted = std::filesystem::weakly_canonical(file).string();
    std::ifstream smaps("/proc/self/smaps");
    std::optional<uint64_t> resident;
    bool inFile = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            // A mapping's header: range, permissions, offset, device, inode, then the path.
            std::string perms, offset, device, inode, path;
            words >> perms >> offset >> device >> inode;
            std::getline(words >> std::ws, path);
            inFile = path == wanted;
            if (inFile && !resident) resident = 0;
        } else if (inFile && first == "Rss:") {
            uint64_t kib = 0;
            words >> kib;
            *resident += kib * 1024;
        }
    }
    return resident;
}

} // namespace bw::testing
