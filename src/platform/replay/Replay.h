// Replay: everything needed to play a simulation again, frame for frame.
// A replay starts where a single-mode scene load started a simulation (Engine.h:
// SimulationStart) and holds the content version, the key-value store's values and
// the signed-in player at that moment, the screen size, and every frame's backend
// time, focus and raw input events. The same replay on the same content gives the
// same game.
//
// The file: "BWRP", a format version, the header, the frames deflated, and a CRC-32
// of everything before it. Frames are packed: a run of frames with the same time and
// no events takes a few bytes, a frame time in whole microseconds two or three. A
// damaged file (checksum, truncation, impossible values) is refused with Corrupt, a
// file of another format version with Unsupported; neither is ever half read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Result.h"

namespace bw {

struct ReplayFrame {
    double RealDelta = 1.0 / 60.0; // what the backend measured (s)
    bool Focused = true;
    std::vector<InputEvent> Events{}; // pushed before the frame took them in
    bool operator==(const ReplayFrame&) const = default;
};

struct Replay {
    static constexpr uint16_t FormatVersion = 1;

    std::string ContentVersion{}; // ContentVersion() of the content it was played on
    std::string Scene = "main";   // the scene whose load started it
    SimulationStart Start{};
    IVec2 ScreenSize{1080, 1920};       // pixels
    bool GamesScreens = false;          // the games service's screens were on it (a window)
    std::map<std::string, int> Store{}; // the key-value store at the start
    std::string PlayerName{};           // signed in at the start (empty: nobody)
    int32_t Score = 0;                  // the final score, as the recording game saw it
    std::string Board{};                // the leaderboard of the run's target
    std::vector<ReplayFrame> Frames{};
    bool operator==(const Replay&) const = default;
};

// What a replay may hold at most; bigger ones are refused as impossible.
struct ReplayLimits {
    size_t MaxFrames = 60 * 60 * 60; // an hour at 60 frames a second
    size_t MaxEventsPerFrame = 256;
    size_t MaxFileBytes = 4 << 20;
    size_t MaxTextBytes = 4096; // a key, a name, one text event
};

// The file's bytes.
std::vector<uint8_t> EncodeReplay(const Replay& replay);
// Reads a file's bytes; Corrupt or Unsupported with a sentence naming the fault.
Result<Replay> DecodeReplay(const std::vector<uint8_t>& bytes, const ReplayLimits& limits = {});

// Writes the file atomically (temporary file, flushed, renamed); Io on failure.
Result<void> SaveReplay(const std::filesystem::path& file, const Replay& replay);
// Reads and decodes a file; FileNotFound, Io, Corrupt or Unsupported, with the file named.
Result<Replay> LoadReplay(const std::filesystem::path& file, const ReplayLimits& limits = {});

} // namespace bw
