// Guarded calls: whatever a callback throws - a std::exception or anything
// else - is one error line naming the call, and the frame goes on. Checked on
// the helper itself and at each kind of engine callback that goes through it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Probe.h"
#include "platform/core/Guarded.h"
#include "platform/schedule/Scheduler.h"
#include "platform/tween/TweenPlayer.h"
#include "support/LogCapture.h"

namespace bw::testing {
namespace {

// Throws what the test asks for: a std::exception with a message, or a bare int.
void Throw(bool standard) {
    if (standard) throw std::runtime_error("boom");
    // An int does not derive from std::exception, so only a catch-all handler stops it, and there
    // is no message to report.
    throw 7;
}

class Thrower : public Component {
public:
    // Registered as a field below, so the scene's JSON can choose what Fail throws.
    bool Standard = true;
    void Fail() { Throw(Standard); }
};

TEST(RunGuarded, CatchesEverythingAndSaysWhy) {
    const struct {
        const char* Name;
        bool Standard;
        const char* Line;
    } cases[] = {
        {"a std::exception", true, "a test call failed: boom"},
        {"anything else", false, "a test call failed: an unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<Log::Line> lines;
        std::string reason;
        {
            // The capture lasts for this block, so its lines are copied out before the block ends
            // and checked afterwards.
            LogCapture log;
            EXPECT_FALSE(RunGuarded("a test call", [&] { Throw(c.Standard); }));
            // This form hands the reason to a callback. Both calls fail, so the single line
            // expected below has to come from the named form.
            EXPECT_FALSE(RunGuarded([&] { Throw(c.Standard); }, [&](const std::string& r) { reason = r; }));
            lines = log.Lines();
        }
        ASSERT_EQ(lines.size(), 1u) << "the reporting form logs nothing itself";
        EXPECT_EQ(lines[0].Lvl, Log::Level::Error);
        EXPECT_EQ(lines[0].Text, c.Line);
        // Cutting the prefix "a test call failed: " from the logged line leaves "boom", or the
        // text for an unknown exception, which must equal the reason passed to the callback.
        EXPECT_EQ(std::string(c.Line).substr(std::string("a test call failed: ").size()), reason);
    }
    EXPECT_TRUE(RunGuarded("a quiet call", [] {}));
}

class GuardedCallbacks : public ProbeFixture, public ::testing::WithParamInterface<bool> {
protected:
    void RegisterTypes() override {
        // Runs first so that the probe types, which the scenes here also use, are registered along
        // with Thrower.
        ProbeFixture::RegisterTypes();
        Registry::Global()
            .Component<Thrower>("Thrower")
            .Field("Standard", &Thrower::Standard)
            .Method("Fail", &Thrower::Fail);
    }
    bool Standard() const { return GetParam(); }
    // One error was logged, naming `call`, and the engine went on to the next frame.
    void ExpectOneErrorNaming(const std::string& call) {
        // Only lines at error level are counted; whatever else the engine logs does not matter.
        int errors = 0;
        for (const Log::Line& l : Log::Captured())
            if (l.Lvl == Log::Level::Error) {
                ++errors;
                EXPECT_NE(l.Text.find(call + " failed: "), std::string::npos) << l.Text;
            }
        EXPECT_EQ(errors, 1);
        // Stepping once more must raise the count by exactly one, which shows that the failure did
        // not stop the frame loop.
        const int64_t frame = E().GetTime().FrameCount;
        Step();
        EXPECT_EQ(E().GetTime().FrameCount, frame + 1);
        EXPECT_FALSE(E().Fatal());
    }
};

TEST_P(GuardedCallbacks, DelayedCall) {
    const bool standard = Standard();
    bw::Scheduler::Of(E()).After(nullptr, 0.0f, Segment::GameTime, [standard] { Throw(standard); });
    Step(2);
    ExpectOneErrorNaming("a delayed call");
}

TEST_P(GuardedCallbacks, TweenCompletion) {
    WriteAsset("scenes/s.json", R"({"objects": [{"name": "A"}]})");
    Load("s");
    const bool standard = Standard();
    bw::TweenPlayer::Of(E()).MoveAxis(*E().Find("A"), 0, 1.0f, 0.05f).OnComplete([standard] { Throw(standard); });
    // Ten steps leave the 0.05 second tween time to finish; its completion throws inside one of
    // them.
    Step(10);
    ExpectOneErrorNaming("tween completion");
}

TEST_P(GuardedCallbacks, EventBinding) {
    // The target "#a" is the object's own id, so Linker calls Fail on the Thrower beside it. The
    // test parameter is spliced into the JSON as true or false.
    WriteAsset("scenes/s.json", std::string(R"({"objects": [{"name": "A", "id": "a", "components": [
        {"type": "Thrower", "Standard": )") +
                                    (Standard() ? "true" : "false") + R"(},
        {"type": "Linker", "OnFire": [{"target": "#a", "component": "Thrower", "method": "Fail"}]}]}]})");
    Load("s");
    // Invoked straight from the test body, outside any Step, so the guard has to sit in the event
    // call itself; otherwise the exception would end the test here.
    E().Find("A")->GetComponent<Linker>()->OnFire.Invoke();
    ExpectOneErrorNaming("Thrower.Fail");
}

TEST_P(GuardedCallbacks, SceneLoadCompletion) {
    WriteAsset("scenes/s.json", R"({"objects": [{"name": "A"}]})");
    const bool standard = Standard();
    E().LoadScene("s", LoadMode::Additive, [standard](const AsyncOperation&) { Throw(standard); });
    Step(3);
    ExpectOneErrorNaming("completion of loading s");
    EXPECT_NE(E().Find("A"), nullptr) << "the scene itself loaded";
}

// Runs each test twice, with true for a std::runtime_error and false for the int, and the lambda
// gives each run a readable name.
INSTANTIATE_TEST_SUITE_P(Throws, GuardedCallbacks, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "StdException" : "AnythingElse"; });

} // namespace
} // namespace bw::testing
