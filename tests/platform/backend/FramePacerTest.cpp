// Frame pacing against a fake clock: the wait ends at the frame's deadline,
// sleeps until just before it and spins only a fraction of a millisecond,
// learns how far this machine's sleeps overshoot, and a late frame restarts
// the schedule.
#include <gtest/gtest.h>

#include "platform/backend/sdl/FramePacer.h"

namespace bw {
namespace {

struct FakeClock {
    uint64_t Now = 1'000'000; // microseconds
    uint64_t Overshoot = 300; // how much longer than asked every sleep takes
    uint64_t SpunReads = 0;   // clock reads since the last sleep
    std::vector<uint32_t> Sleeps;
};

class FramePacerTest : public ::testing::Test {
protected:
    FakeClock _clock;
    // Every read of the clock advances it by 10 us, as a spinning loop would.
    FramePacer _pacer{[this] {
                          ++_clock.SpunReads;
                          return _clock.Now += 10;
                      },
                      1'000'000,
                      [this](uint32_t us) {
                          _clock.Sleeps.push_back(us);
                          _clock.Now += us + _clock.Overshoot;
                          _clock.SpunReads = 0;
                      }};
    // One paced frame after work microseconds of work; returns how late it ended (negative: early).
    int64_t Frame(uint64_t work, int fps = 60) {
        _clock.Now += work;
        _pacer.Wait(fps);
        return int64_t(_clock.Now) - int64_t(_pacer.Deadline());
    }
};

TEST_F(FramePacerTest, WaitSleepsUntilJustBeforeTheDeadlineThenSpins) {
    _pacer.Wait(60); // starts the schedule
    const uint64_t start = _clock.Now;
    const int64_t late = Frame(4000); // 4 ms of work
    const uint64_t period = 1'000'000 / 60;
    EXPECT_GE(_clock.Now, start + period);
    EXPECT_LT(late, 100) << "ends on its deadline";
    ASSERT_EQ(_clock.Sleeps.size(), 1u);
    EXPECT_GE(_clock.Sleeps[0], 11'500u) << "sleeps for the bulk of the 12.7 ms left";
    EXPECT_LE(_clock.Sleeps[0], 12'600u);
    EXPECT_LT(_clock.SpunReads * 10, 500u) << "spins less than half a millisecond";
}

TEST_F(FramePacerTest, SleepsThatOvershootMoreAreStoppedShorter) {
    _clock.Overshoot = 1500; // a busy machine
    _pacer.Wait(60);
    Frame(2000); // the first frame learns it
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(Frame(2000), 100) << "no frame ends late once the overshoot is known";
        EXPECT_LT(_clock.SpunReads * 10, 1700u);
    }
    EXPECT_GE(_pacer.SpinMicroseconds(), 1500u);
    _clock.Overshoot = 50; // punctual again: the spin shrinks back
    for (int i = 0; i < 40; ++i) Frame(2000);
    EXPECT_LT(_pacer.SpinMicroseconds(), 300u);
    EXPECT_LT(Frame(2000), 100);
}

TEST_F(FramePacerTest, ALateFrameStartsAFreshSchedule) {
    _pacer.Wait(30);
    _clock.Now += 50'000; // longer than a 33 ms frame
    const uint64_t late = _clock.Now;
    _pacer.Wait(30);
    EXPECT_LT(_clock.Now - late, 100u) << "no wait after an overrun";
    EXPECT_TRUE(_clock.Sleeps.empty());
    const uint64_t next = _clock.Now;
    _pacer.Wait(30);
    EXPECT_GE(_clock.Now, next + 1'000'000 / 30 - 20) << "the next frame gets a whole period";
}

TEST_F(FramePacerTest, NoTargetMeansNoWait) {
    const uint64_t before = _clock.Now;
    _pacer.Wait(-1);
    _pacer.Wait(-1);
    EXPECT_LT(_clock.Now - before, 100u);
    EXPECT_TRUE(_clock.Sleeps.empty());
}

} // namespace
} // namespace bw
