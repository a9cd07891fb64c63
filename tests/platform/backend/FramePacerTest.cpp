// Frame pacing against a fake clock: the wait ends at the frame's deadline,
// sleeps for the bulk and spins the rest; a late frame restarts the schedule.
#include <gtest/gtest.h>

#include "platform/backend/sdl/FramePacer.h"

namespace bw {
namespace {

struct FakeClock {
    uint64_t Now = 1'000'000; // microseconds
    std::vector<uint32_t> Sleeps;
};

class FramePacerTest : public ::testing::Test {
protected:
    FakeClock _clock;
    // Every read of the clock advances it by 10 us, as a spinning loop would.
    FramePacer _pacer{[this] { return _clock.Now += 10; }, 1'000'000, [this](uint32_t ms) {
                          _clock.Sleeps.push_back(ms);
                          _clock.Now += uint64_t(ms) * 1000 + 300; // sleeps overshoot a little
                      }};
};

TEST_F(FramePacerTest, WaitEndsAtTheFramesDeadline) {
    _pacer.Wait(60); // starts the schedule
    const uint64_t start = _clock.Now;
    _clock.Now += 4000; // 4 ms of work
    _pacer.Wait(60);
    const uint64_t period = 1'000'000 / 60;
    EXPECT_GE(_clock.Now, start + period);
    EXPECT_LT(_clock.Now, start + period + 100) << "the last stretch is spun, not slept";
    ASSERT_EQ(_clock.Sleeps.size(), 1u);
    EXPECT_GE(_clock.Sleeps[0], 10u);
    EXPECT_LE(_clock.Sleeps[0], 12u);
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
