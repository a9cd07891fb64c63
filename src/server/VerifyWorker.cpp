// The verification worker process: replays arrive on stdin (a 4-byte little-endian
// length, then the file), verdicts leave on stdout (one JSON line each). The game
// logs nothing to stdout; its lines are kept quiet so the pipe carries only verdicts.
#include <unistd.h>

#include <cstdio>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/ReplayPlayer.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/replay/ContentVersion.h"
#include "server/Verifier.h"

namespace bw::server {
namespace {

// End of file gives false even when part of the data has arrived, so callers never use a
// half-filled buffer.
bool ReadAll(int fd, void* data, size_t n) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Score, board and the other fields are left out; Verifier::Run fills in defaults for them.
nlohmann::json Refused(const char* code, const std::string& reason) {
    return {{"played", false}, {"code", code}, {"reason", reason}};
}

} // namespace

int RunVerifyWorker(const std::vector<std::string>& contentDirs) {
    Log::SetEcho(false);
    // Replay after replay on the same content: each engine is fresh, the decoded files are not.
    AssetShelf::SetEnabled(true);
    std::map<std::string, std::string> byVersion;
    for (const std::string& dir : contentDirs) {
        auto v = ContentVersion(dir);
        // Directories whose version can't be determined are skipped; if two share a version, the
        // later one wins.
        if (v) byVersion[v.Value()] = dir;
    }
    const ReplayLimits limits;
    for (;;) {
        uint8_t header[4];
        // End of file here is the normal way out: the server closed its end of the pipe.
        if (!ReadAll(0, header, 4)) return 0;
        const uint32_t n =
            uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
        // Checked before the buffer is allocated. The unread bytes would be taken for the next
        // header, so the process exits rather than carry on.
        if (n > limits.MaxFileBytes) return 1;
        std::vector<uint8_t> bytes(n);
        if (!ReadAll(0, bytes.data(), n)) return 0;
        nlohmann::json verdict;
        auto replay = DecodeReplay(bytes, limits);
        if (!replay) {
            // The code depends on the wording of the decoder's message: it must contain both
            // "frames" and "longer than" to give "too_long". Rewording that message changes the
            // verdict.
            verdict = Refused(replay.GetError().Message.find("frames") != std::string::npos &&
                                      replay.GetError().Message.find("longer than") != std::string::npos
                                  ? "too_long"
                                  : "malformed",
                              replay.GetError().Message);
        } else if (auto it = byVersion.find(replay->ContentVersion); it == byVersion.end()) {
            verdict = Refused("unknown_content", "this server does not keep content " + replay->ContentVersion);
        } else {
            auto outcome =
                app::PlayReplay(replay.Value(), {.Assets = it->second, .ContentVersion = it->first, .MixSound = false});
            if (!outcome) {
                verdict = Refused("failed", outcome.GetError().Message);
            } else {
                // The hash travels as text, padded to 16 hex digits: 255 becomes
                // "00000000000000ff". A run the player quit is not reported as finished.
                verdict = {{"played", true},
                           {"score", outcome->Score},
                           {"board", outcome->Board},
                           {"finished", outcome->EndsWithRunEnd && !outcome->Quit},
                           {"hash", fmt::format("{:016x}", outcome->StateHash)},
                           {"frames", outcome->Frames}};
            }
        }
        // Without indentation the JSON stays on one line and newlines inside strings are escaped,
        // so the one added here marks the end. Invalid UTF-8 is replaced instead of throwing.
        std::string line = verdict.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
        // Stdout is block-buffered on a pipe; without the flush the verdict would sit here until
        // the server's timeout.
        if (fwrite(line.data(), 1, line.size(), stdout) != line.size() || fflush(stdout) != 0) return 1;
    }
}

} // namespace bw::server
