// ReplayPlayer: plays a recorded replay on a fresh engine with the real content and
// reports how it ended. Headless by default (tests, the leaderboard server's
// verification); given a window backend the player watches it. One engine exists at
// a time, so replays play one after another in a process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/replay/Replay.h"
#include "platform/replay/ReplayRecorder.h"

namespace bw {
class Backend;
class Engine;
class ReplayBackend;
} // namespace bw

namespace bw::app {

struct ReplayPlayDef {
    std::filesystem::path Assets;      // the content folder
    std::string ContentVersion{};      // its ContentVersion (empty: computed here)
    std::unique_ptr<Backend> Window{}; // null: headless
    // Headless, the sound is mixed as the game mixes it; off, none is (verification, which
    // hears nothing: the game never reads what the mixer plays, so the run plays the same).
    bool MixSound = true;
};

struct ReplayOutcome {
    int32_t Score = 0;                           // the game's score after the last frame
    uint64_t StateHash = 0;                      // GameStateHash after the last frame
    size_t Frames = 0;                           // recorded frames played
    std::vector<ReplayRecorder::RunEnd> RunEnds; // game overs, by frame
    bool EndsWithRunEnd = false;                 // the last frame is a game over (a finished run)
    std::string Board;                           // the board of the last game over
    bool Quit = false;                           // the game or the window quit before the end
};

// A replay being played, a frame at a time (the browser plays one a frame per animation
// frame; PlayReplay plays one to its end). It owns the engine; the replay must outlive it.
class ReplaySession {
public:
    // The game on a fresh engine, ready for the replay's first frame; Unsupported when the
    // replay was made on other content, the engine's fatal content fault otherwise. The
    // game's process-wide state is reset first.
    static Result<std::unique_ptr<ReplaySession>> Start(const Replay& replay, ReplayPlayDef def);
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    // Plays the next frame; false once every frame is played or the game quit (nothing then).
    bool Step();
    // How it ended, or stands so far; the engine's fatal fault if it had one.
    Result<ReplayOutcome> Outcome() const;
    Engine& GetEngine() { return *_engine; }
    // The replay's backend (to pass quickly over a part: ReplayBackend::SetShown).
    ReplayBackend& Feed();

private:
    struct Parts;
    explicit ReplaySession(const Replay& replay);
    const Replay& _replay;
    std::unique_ptr<Parts> _parts;
    std::unique_ptr<Engine> _engine;
};

// Plays replay to its end (ReplaySession).
Result<ReplayOutcome> PlayReplay(const Replay& replay, ReplayPlayDef def);

} // namespace bw::app
