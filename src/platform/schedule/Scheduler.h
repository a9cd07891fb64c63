// Scheduler: delayed calls and step sequences on two segments.
// The game-time segment's clock advances by the scaled frame time (a lower
// time scale stretches its waits); the real-time segment's by the unscaled
// frame time. Work started by a component belongs to it and is dropped, never
// run, once that component is destroyed. Runs at frame step 5, game-time
// segment first, before any service pump. Nothing is cancelled otherwise.
// An engine system, reached through Scheduler::Of(engine); the engine itself
// knows nothing of it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/System.h"
#include "platform/schedule/Sequence.h"

namespace bw {

class Component;
class Engine;

enum class Segment { GameTime, RealTime };

class Scheduler : public System {
public:
    // The engine's scheduler, added to it on first use with its clocks where the
    // engine's are, as if it had run from the start.
    static Scheduler& Of(Engine& engine);

    // The segment's clock (s).
    double Now(Segment segment) const { return _clock[int(segment)]; }

    // Calls fn once, when the segment's clock has reached now + delay (s).
    // owner may be null (engine work); otherwise the call is dropped with it.
    void After(const Component* owner, float delay, Segment segment, std::function<void()> fn);
    // Starts a sequence: its first step runs now, inside this call.
    void Run(const Component* owner, Segment segment, Sequence sequence);

    // Frame step 2: the clocks move on by the frame's scaled and unscaled time (s).
    void BeginFrame(float dt, float unscaledDt, int64_t frame);
    // Puts both clocks at the given times (s); a replay's start.
    void SetClocks(double gameTime, double realTime) {
        _clock[0] = gameTime;
        _clock[1] = realTime;
    }
    // Frame step 5: runs what is due, game-time segment first.
    void Advance();
    // Number of pending calls and sequences (for tests and leak checks).
    size_t PendingCount() const;
    void Clear();

    // Frame hooks: the clocks move on at step 2, due work runs at step 5; a
    // simulation's start records or restores the clocks.
    void OnClock(Engine& engine) override;
    void OnSchedule(Engine&) override { Advance(); }
    void OnSimulationClocks(Engine&, SimulationStart& start, bool planned) override;
    void OnShutdown(Engine&) override { Clear(); }

private:
    struct Call {
        Ref<Component> Owner;
        bool HasOwner = false;
        double Due = 0;
        std::function<void()> Fn;
    };
    struct Running {
        Ref<Component> Owner;
        bool HasOwner = false;
        Sequence Seq;
        int64_t LastStepFrame = 0;
    };
    double _clock[2] = {0, 0};
    int64_t _frame = 0;
    std::vector<Call> _calls[2];
    std::vector<Running> _running[2];

    void StepSegment(int seg);
    static bool OwnerGone(const Ref<Component>& owner, bool hasOwner);
};

} // namespace bw
