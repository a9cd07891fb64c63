// Analytics: the game's standard events as JSON lines appended to one file, by default
// $XDG_STATE_HOME/bladewheel/analytics.jsonl. A line looks like
// {"time":"2025-03-01T12:00:00.250Z","event":"level_start","level":"game"}.
// Each line goes out in one write() to a file opened with O_APPEND, so a crash loses at
// most the line being written; the file is rotated at a fixed size, keeping one older
// file (RotatingFile). A run of write failures is logged once and otherwise ignored:
// analytics never stops the game. The file is opened on the first event.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/RotatingFile.h"

namespace bw {

class Analytics {
public:
    // The analytics file keeps this much, and one older file as much again.
    static constexpr uint64_t DefaultMaxBytes = uint64_t(2) << 20;

    // Events go to `file` (its folder is created when the first event is written).
    explicit Analytics(std::filesystem::path file, uint64_t maxBytes = DefaultMaxBytes);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // "first_interaction": the very first launch of the game.
    void FirstInteraction();
    // "level_start" of `level`.
    void LevelStart(std::string_view level);
    // "level_complete" of `level`.
    void LevelComplete(std::string_view level);
    // "level_quit" of `level`.
    void LevelQuit(std::string_view level);

    const std::filesystem::path& File() const { return _out.File(); }

private:
    void Record(std::string_view event, std::optional<std::string_view> level);

    RotatingFile _out;
    bool _failing = false; // the last event could not be written (already logged)
};

} // namespace bw
