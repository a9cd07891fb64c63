// Bot: the autoplayer. It plays through the same input path a player uses:
// it taps Play on the menu, throws when the launcher's path is clear of stuck
// knives by a safety margin (from the wheel's angle and speed and the knives'
// angles), and at game over either continues (once per run) or quits to the
// menu. After a knife budget drawn per run it aims at a stuck knife, so that
// every run ends. One log line per run. When the game shows no progress for a
// minute of game time (content that never reaches the menu, a knife that never
// lands) it gives up with a fatal error, so an unattended run always ends.
#pragma once

#include <cstdint>

#include "platform/core/Object.h"
#include "platform/core/Random.h"

namespace bw {
class Engine;
class GameObject;
} // namespace bw

namespace bw::app {

struct BotDef {
    int Runs = 0;            // stop after this many runs (0: play on)
    uint64_t Seed = 1;       // the bot's own choices (not the game's generator)
    float SafetyDegrees = 9; // clearance kept from every stuck knife at arrival
    int MinKnives = 6;       // knife budget per run, drawn in [MinKnives, MaxKnives]
    int MaxKnives = 30;
    float ContinueChance = 0.6f; // chance of taking the continue when it is offered
    double StallSeconds = 60;    // give up (a fatal error) when the game shows no progress this long
};

class Bot {
public:
    explicit Bot(BotDef def);

    // Before each frame: looks at the game and pushes this frame's taps.
    void BeforeFrame(Engine& engine);
    bool Finished() const { return _def.Runs > 0 && _runsDone >= _def.Runs; }
    int RunsDone() const { return _runsDone; }
    int LastScore() const { return _score; }
    int ContinuesUsed() const { return _continues; }

private:
    BotDef _def;
    Random _random;
    int _runsDone = 0;
    int _continues = 0;
    int _thrown = 0; // knives thrown this run
    int _budget = 0; // knives before the bot goes for a stuck one
    int _maxMultiplier = 1;
    int _score = 0;        // the run's score, kept past the reload that ends it
    bool _inRun = false;   // Play was tapped
    bool _started = false; // the run went live (Play mode seen)
    bool _failedSeen = false;
    double _lastThrowClock = 0; // game clock of the last throw
    double _nextTapAt = 0;      // real clock: taps are spaced like a person's
    Ref<GameObject> _readyKnife;
    // Progress: what the bot last saw change (mode, score, runs, scenes) and when.
    struct Seen {
        int Mode = -1, Score = -1, Runs = -1, Scenes = -1;
        bool operator==(const Seen&) const = default;
    } _seen;
    double _progressAt = 0; // engine clock (unscaled) of the last change

    // Fails the run when nothing has changed for StallSeconds; true when it gave up.
    bool Stalled(Engine& engine);

    void TapScreen(Engine& engine, float x, float y);
    bool TapButton(Engine& engine, const char* name);
    bool ClearToThrow(Engine& engine, bool aimAtKnife) const;
    void EndRun(Engine& engine);
};

} // namespace bw::app
