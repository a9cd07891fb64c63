/*
 * Builds a Replay from the engine's hooks while a simulation of the chosen scene runs.
 * OnSimulationStart opens a fresh one, OnRender appends one frame at a time, and a MarkRunEnd call
 * is held in _pendingEnd until OnRender has stored that frame. Only then is the replay copied to
 * _lastRun and handed to OnRunEnd.
 */
#include "platform/replay/ReplayRecorder.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace bw {

void ReplayRecorder::OnSimulationStart(Engine& engine, const std::string& scene) {
    _runEnds.clear();
    _pendingEnd.reset();
    // Another scene ends the recording, but _lastRun stays, so the last finished run can still be
    // read.
    if (scene != _def.Scene) {
        _replay.reset();
        return;
    }
    Replay r;
    r.ContentVersion = _def.ContentVersion;
    r.Scene = scene;
    r.Start = engine.CurrentSimulation();
    r.ScreenSize = engine.ScreenSize();
    r.GamesScreens = _def.GamesScreens;
    r.PrefersReducedMotion = engine.GetBackend().PrefersReducedMotion();
    if (_def.StoreValues) r.Store = _def.StoreValues();
    if (_def.PlayerName) r.PlayerName = _def.PlayerName();
    _replay = std::move(r);
    _opsSeen = 0;
    _skipFrame = true;
    _warnedLong = false;
}

void ReplayRecorder::OnRender(Engine& engine) {
    if (!_replay) return;
    // Loads that completed in this frame, also in the start's own frame (those behind the
    // load that started the replay).
    if (_replay->Frames.size() < _def.MaxFrames)
        for (; _opsSeen < engine.SceneOpsDone(); ++_opsSeen)
            _replay->SceneOpFrames->push_back(uint32_t(engine.SimulationFrame()));
    if (_skipFrame) {
        _skipFrame = false;
        return;
    }
    if (_replay->Frames.size() >= _def.MaxFrames) {
        if (!_warnedLong)
            Log::Warning("replay: the session is longer than a replay may be; it is not recorded further");
        _warnedLong = true;
        _pendingEnd.reset();
        return;
    }
    FrameInput in = engine.LastFrameInput();
    _replay->Frames.push_back({in.RealDelta, in.Focused, in.Events ? *in.Events : std::vector<InputEvent>{}});
    if (!_pendingEnd) return;
    // The frame was just pushed, so the run ends at its index: with 3 frames stored, 2. Score and
    // Board go in before the copy, so _lastRun carries them.
    _pendingEnd->Frame = _replay->Frames.size() - 1;
    _replay->Score = _pendingEnd->Score;
    _replay->Board = _pendingEnd->Board;
    _runEnds.push_back(std::move(*_pendingEnd));
    _pendingEnd.reset();
    _lastRun = *_replay;
    if (_def.OnRunEnd) _def.OnRunEnd(*_lastRun);
}

void ReplayRecorder::MarkRunEnd(int32_t score, std::string board) {
    if (!_replay) return;
    _pendingEnd = RunEnd{.Score = score, .Board = std::move(board)};
}

} // namespace bw
