// ReplayRecorder: an engine system that records a replay of every simulation that
// starts with the loading of one scene ("main": the menu and the runs after it).
// It copies the start and, at frame step 9, each frame's backend time, focus and raw
// events, and the frame of each scene load or unload that completed. The game marks the end of a run (a game over) with
// MarkRunEnd; at the end of that frame the replay up to and including it goes to OnRunEnd. A continue keeps recording
// into the same replay, so its next game over hands on the longer one. Owned by the engine; the callbacks run on the
// game thread.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/core/System.h"
#include "platform/replay/Replay.h"

namespace bw {

struct ReplayRecorderDef {
    std::string Scene = "main";                                // whose load starts a replay
    std::string ContentVersion{};                              // written into each replay
    std::function<std::map<std::string, int>()> StoreValues{}; // the store at the start (null: none)
    std::function<std::string()> PlayerName{};                 // signed in at the start (null: nobody)
    bool GamesScreens = false;                                 // the games service's screens are installed
    std::function<void(const Replay&)> OnRunEnd{};             // a run ended; the replay so far
    size_t MaxFrames = ReplayLimits{}.MaxFrames;               // stops recording beyond this
};

class ReplayRecorder : public System {
public:
    explicit ReplayRecorder(ReplayRecorderDef def) : _def(std::move(def)) {}

    void OnSimulationStart(Engine& engine, const std::string& scene) override;
    void OnRender(Engine& engine) override;

    // The run of the current replay ended in this frame with this score on this board.
    void MarkRunEnd(int32_t score, std::string board);
    // Whether a replay is being recorded, and it so far (frames up to the last one done).
    bool Recording() const { return _replay.has_value(); }
    const Replay* Current() const { return _replay ? &*_replay : nullptr; }
    // The replay of the last run that ended (for "Watch"); null before any.
    const Replay* LastRun() const { return _lastRun ? &*_lastRun : nullptr; }
    // Run ends marked in the current replay: the index of the frame and the score.
    struct RunEnd {
        size_t Frame = 0;
        int32_t Score = 0;
        std::string Board{};
    };
    const std::vector<RunEnd>& RunEnds() const { return _runEnds; }

private:
    ReplayRecorderDef _def;
    std::optional<Replay> _replay;
    std::optional<Replay> _lastRun;
    std::vector<RunEnd> _runEnds;
    std::optional<RunEnd> _pendingEnd;
    uint64_t _opsSeen = 0;   // of the engine's SceneOpsDone, those already in the replay
    bool _skipFrame = false; // the frame whose step 7 started the replay is not part of it
    bool _warnedLong = false;
};

} // namespace bw
