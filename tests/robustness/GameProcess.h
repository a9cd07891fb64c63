// GameProcess: runs the bladewheel binary as a child process over a content
// folder and a data folder, and collects its exit status and output, for the
// tests that check how the whole program meets damaged files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bw::testing {

struct GameRun {
    int ExitCode = -1;  // -1: did not exit normally (killed by a signal)
    std::string Output; // stdout and stderr together
    // Lines of the output that a sanitizer or a crash wrote.
    std::vector<std::string> CrashLines() const;
    // The lines starting with "error: ".
    std::vector<std::string> ErrorLines() const;
};

// The game binary of this build.
std::filesystem::path GameBinary();

// Runs the binary with these arguments (no shell), waiting at most timeoutSeconds.
GameRun RunGameBinary(const std::vector<std::string>& args, int timeoutSeconds = 240);

// Copies the build's content to dst (without the build system's files).
void CopyContent(const std::filesystem::path& dst);

} // namespace bw::testing
