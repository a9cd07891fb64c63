// Replay: everything needed to play a simulation again, frame for frame.
// A replay starts where a single-mode scene load started a simulation (Engine.h:
// SimulationStart) and holds the content version, the key-value store's values and
// the signed-in player at that moment, the screen size, the desktop's reduced-motion
// preference, every frame's backend time, focus and raw input events, and the frame
// in which each scene load or unload completed. The same replay on the same content
// gives the same game, however long its loads take where it plays.
//
// The file: "BWRP", a format version, the header, the frames deflated, and a CRC-32
// of everything before it. Frames are packed: a run of frames with the same time and
// no events takes a few bytes, a frame time in whole microseconds two or three. A
// damaged file (checksum, truncation, impossible values) is refused with Corrupt, a
// file of another format version with Unsupported; neither is ever half read. Files
// of version 1 still read: they carry no motion preference (played without one, as
// they always were) and no load frames (their loads complete as soon as they are ready).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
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
    static constexpr uint16_t FormatVersion = 2;
    static constexpr uint16_t OldestFormatVersion = 1; // the oldest this build still reads

    std::string ContentVersion{}; // ContentVersion() of the content it was played on
    std::string Scene = "main";   // the scene whose load started it
    SimulationStart Start{};
    IVec2 ScreenSize{1080, 1920};       // pixels
    bool GamesScreens = false;          // the games service's screens were on it (a window)
    bool PrefersReducedMotion = false;  // the desktop's or browser's preference at the start
    std::map<std::string, int> Store{}; // the key-value store at the start
    std::string PlayerName{};           // signed in at the start (empty: nobody)
    int32_t Score = 0;                  // the final score, as the recording game saw it
    std::string Board{};                // the leaderboard of the run's target
    std::vector<ReplayFrame> Frames{};
    // For each scene load or unload completed after the one that started the replay, in
    // order, the frame it completed in: 0 that start's own frame, k + 1 Frames[k].
    // None (as in a replay of version 1): its loads complete in the frame they are ready.
    std::optional<std::vector<uint32_t>> SceneOpFrames{std::vector<uint32_t>{}};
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
