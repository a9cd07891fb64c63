/*
 * Reduces a folder tree to one short text by hashing. It gathers the relative paths of the regular
 * files, sorts them, then feeds each path and that file's bytes into one running 64-bit state, so
 * the order of the steps is part of the result. A file that cannot be opened ends in an error, not
 * in a partial hash.
 */
#include "platform/replay/ContentVersion.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include <fmt/format.h>

namespace bw {
namespace {

constexpr uint64_t FnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t FnvPrime = 0x100000001b3ULL;

void Mix(uint64_t& h, const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= uint8_t(data[i]);
        h *= FnvPrime;
    }
}

} // namespace

Result<std::string> ContentVersion(const std::filesystem::path& root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec))
        return MakeError(ErrorCode::FileNotFound, root.string() + ": no content folder");
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(std::filesystem::relative(it->path(), root, ec).generic_string());
    if (ec) return MakeError(ErrorCode::Io, root.string() + ": " + ec.message());
    // Directory iteration has no set order; unsorted, equal folders could give different versions.
    std::sort(files.begin(), files.end());
    uint64_t h = FnvOffset;
    std::vector<char> buffer(1 << 16);
    for (const std::string& rel : files) {
        Mix(h, rel.c_str(), rel.size() + 1); // with its terminating zero: "a" + "bc" is not "ab" + "c"
        std::ifstream in(root / rel, std::ios::binary);
        if (!in) return MakeError(ErrorCode::Io, (root / rel).string() + ": cannot be read");
        while (in) {
            in.read(buffer.data(), std::streamsize(buffer.size()));
            // The last read usually comes up short, so gcount says how much of the buffer is new.
            Mix(h, buffer.data(), size_t(in.gcount()));
        }
        Mix(h, "\xff", 1);
    }
    return fmt::format("c1-{:016x}", h);
}

} // namespace bw
