// Analytics: the game's standard events as JSON lines appended to one file, by default
// $XDG_STATE_HOME/bladewheel/analytics.jsonl. A line looks like
// {"time":"2025-03-01T12:00:00.250Z","event":"level_start","level":"game"}.
// Each line goes out in one write() to a file opened with O_APPEND, so a crash loses at
// most the line being written. A write failure is logged once and otherwise ignored:
// analytics never stops the game. The file is opened on the first event.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace bw {

class Analytics {
  public:
    // Events go to `file` (its folder is created when the first event is written).
    explicit Analytics(std::filesystem::path file);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // DefaultStateFolder()/"analytics.jsonl".
    static std::filesystem::path DefaultFile();

    // "first_interaction": the very first launch of the game.
    void FirstInteraction();
    // "level_start" of `level`.
    void LevelStart(std::string_view level);
    // "level_complete" of `level`.
    void LevelComplete(std::string_view level);
    // "level_quit" of `level`.
    void LevelQuit(std::string_view level);

    const std::filesystem::path& File() const { return _file; }

  private:
    void Record(std::string_view event, std::optional<std::string_view> level);
    bool EnsureOpen();
    void ReportFailure(const std::string& what);

    std::filesystem::path _file;
    int _fd = -1;
    bool _failureLogged = false;
    bool _lineCut = false; // the last write stopped inside a line
};

} // namespace bw
