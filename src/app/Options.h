// Command-line options of the bladewheel program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bw::app {

struct Options {
    bool Fullscreen = false;
    bool VSync = false;       // present on the display's refresh (else frames are paced by sleeping)
    std::optional<int> Width; // window size in pixels (overrides the remembered one)
    std::optional<int> Height;
    std::filesystem::path DataDir;   // store, local services, logs (empty: XDG folders)
    std::filesystem::path AssetsDir; // content folder (empty: next to the binary, then the install prefix)
    uint64_t Seed = 0;               // 0: seeded from the clock
    bool SeedGiven = false;
    bool Headless = false;
    int Frames = 0;                   // stop after this many frames (0: run until quit)
    std::filesystem::path Screenshot; // PNG written after the last frame (needs Frames)
    bool Bot = false;
    int Runs = 0;                    // with Bot: play this many runs, then exit
    std::string Scene;               // first scene (default: the splash screen)
    bool Verbose = false;            // every log line on stderr too (else warnings and errors only)
    std::filesystem::path Replay;    // play this replay back, print its score and state hash, exit
    std::filesystem::path RecordDir; // keep the replay of every run of the session here
    std::string Server;              // leaderboard server URL (empty: "server" in settings.json, else local)
};

struct ParseResult {
    std::optional<Options> Parsed; // empty: exit with ExitCode after printing Output
    int ExitCode = 0;
    std::string Output; // usage, version or the reason an option was refused
};

// Parses argv. --help prints the usage, ending with where to report bugs;
// --version the version, copyright and licence lines. A bad option or value
// gives "bladewheel: <reason>" and a pointer to --help, exit code 2.
ParseResult ParseOptions(int argc, const char* const* argv);

// What --version prints: "bladewheel <version>", then the copyright and licence lines.
std::string VersionText();

} // namespace bw::app
