/*
 * Keeps a game-time and a real-time clock, each with its own delayed calls and running sequences.
 * BeginFrame must move the clocks and the frame number before Advance runs what has come due,
 * since a sequence waits for a new frame number. Calls and steps may add work while they run, so
 * the loops take an entry out of its list before running it.
 */
#include "platform/schedule/Scheduler.h"

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Guarded.h"

namespace bw {

Scheduler& Scheduler::Of(Engine& engine) {
    if (Scheduler* s = engine.GetSystem<Scheduler>()) return *s;
    auto added = std::make_unique<Scheduler>();
    const Time& t = engine.GetTime();
    added->SetClocks(t.GameClock, t.RealClock);
    added->_frame = t.FrameCount;
    return engine.AddSystem(std::move(added));
}

void Scheduler::OnClock(Engine& engine) {
    const Time& t = engine.GetTime();
    BeginFrame(t.DeltaTime, t.UnscaledDeltaTime, t.FrameCount);
}

void Scheduler::OnSimulationClocks(Engine&, SimulationStart& start, bool planned) {
    if (planned) {
        SetClocks(start.GameSegment, start.RealSegment);
    } else {
        start.GameSegment = Now(Segment::GameTime);
        start.RealSegment = Now(Segment::RealTime);
    }
}

// A null Ref alone cannot tell a destroyed owner from work that never had one; hasOwner does.
bool Scheduler::OwnerGone(const Ref<Component>& owner, bool hasOwner) { return hasOwner && !owner.Get(); }

void Scheduler::After(const Component* owner, float delay, Segment segment, std::function<void()> fn) {
    int s = int(segment);
    // With the clock at 12.0 and a delay of 0.5 the call is due at 12.5, and runs in the first
    // step at or past that.
    _calls[s].push_back({Ref<Component>(owner), owner != nullptr, _clock[s] + double(delay), std::move(fn)});
}

void Scheduler::Run(const Component* owner, Segment segment, Sequence sequence) {
    if (!sequence.Valid()) return;
    sequence.Step(); // the first step runs inside the starting call
    if (auto f = sequence.Failure()) LogFailure("a step sequence", f);
    // A step that threw has also ended its coroutine, so a failed sequence stops here too.
    if (sequence.Done()) return;
    _running[int(segment)].push_back({Ref<Component>(owner), owner != nullptr, std::move(sequence), _frame});
}

void Scheduler::BeginFrame(float dt, float unscaledDt, int64_t frame) {
    _frame = frame;
    _clock[0] += double(dt);
    _clock[1] += double(unscaledDt);
}

void Scheduler::Advance() {
    StepSegment(0);
    StepSegment(1);
}

void Scheduler::StepSegment(int seg) {
    const double now = _clock[seg];
    // Delayed calls: only those present when the step began; calls they add wait.
    std::vector<Call> due;
    auto& calls = _calls[seg];
    for (size_t i = 0; i < calls.size();) {
        if (OwnerGone(calls[i].Owner, calls[i].HasOwner)) {
            calls.erase(calls.begin() + long(i));
        } else if (calls[i].Due <= now) {
            due.push_back(std::move(calls[i]));
            calls.erase(calls.begin() + long(i));
        } else {
            ++i;
        }
    }
    // Calls run in the order they were added, not by due time.
    for (Call& c : due) {
        if (OwnerGone(c.Owner, c.HasOwner)) continue; // destroyed by an earlier call this frame
        RunGuarded("a delayed call", c.Fn);
    }

    // Sequences: one step per frame at most; those started this frame wait.
    auto& running = _running[seg];
    // Counted before the loop, so sequences that a step adds are not visited in this pass.
    size_t count = running.size();
    for (size_t i = 0; i < count && i < running.size(); ++i) {
        Running& r = running[i];
        if (OwnerGone(r.Owner, r.HasOwner) || r.Seq.Done()) continue;
        // Started or last stepped in frame 7, a sequence waits for frame 8 even when its time has
        // passed.
        if (r.LastStepFrame >= _frame || r.Seq.NextTime() > now) continue;
        r.LastStepFrame = _frame;
        // Step on a moved-out sequence: a step may start new sequences (push_back).
        Sequence seq = std::move(r.Seq);
        seq.Step();
        if (auto f = seq.Failure()) {
            LogFailure("a step sequence", f);
            seq = Sequence();
        }
        // Looked up again by index: a push_back during the step may have moved the vector's
        // storage, leaving r dangling.
        running[i].Seq = std::move(seq);
    }
    std::erase_if(running, [](const Running& r) { return r.Seq.Done() || OwnerGone(r.Owner, r.HasOwner); });
}

size_t Scheduler::PendingCount() const {
    return _calls[0].size() + _calls[1].size() + _running[0].size() + _running[1].size();
}

void Scheduler::Clear() {
    for (auto& c : _calls) c.clear();
    for (auto& r : _running) r.clear();
}

} // namespace bw
