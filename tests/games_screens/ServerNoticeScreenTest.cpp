// The server notice: it names the link's server and the current one, KEEP CURRENT is
// what every way of saying no gives and where the focus starts, SWITCH is reached by
// tap, keys and a controller's D-pad, and the game under it sees none of it.
#include "ScreensTesting.h"

#include <optional>
#include <vector>

#include "platform/ui/Button.h"

namespace bw::testing {
namespace {

class ServerNoticeTest : public ScreensFixture {
public:
    // For the cases' answers.
    using ScreensFixture::PressKey;
    using ScreensFixture::TapOn;
    ServerNoticeScreen& Notice() { return *_screens.ServerNotice; }
    // Opens the notice; its answer lands in Answers.
    void Ask(const std::string& offered = "boards.example.net", const std::string& current = "boards.example.org") {
        Screens();
        Notice().Ask(offered, current, [this](bool use) { Answers.push_back(use); });
        Step();
    }
    std::vector<bool> Answers;
};

TEST_F(ServerNoticeTest, KeepsTheCurrentServerUnlessThePlayerPicksSwitch) {
    struct Case {
        const char* Name;
        std::function<void(ServerNoticeTest&)> Answer;
        bool Switch;
    };
    const Case cases[] = {
        {"a tap on SWITCH", [](ServerNoticeTest& t) { t.TapOn(t.Notice().SwitchButton()); }, true},
        {"a tap on KEEP CURRENT", [](ServerNoticeTest& t) { t.TapOn(t.Notice().KeepButton()); }, false},
        {"Return on the focus it opens with", [](ServerNoticeTest& t) { t.PressKey(Key::Return); }, false},
        {"Escape (the back button, a controller's B)", [](ServerNoticeTest& t) { t.PressKey(Key::Escape); }, false},
        {"Right, then Return",
         [](ServerNoticeTest& t) {
             t.PressKey(Key::Right);
             t.PressKey(Key::Return);
         },
         true},
        {"Tab, then Space (a controller's A)",
         [](ServerNoticeTest& t) {
             t.PressKey(Key::Tab);
             t.PressKey(Key::Space);
         },
         true},
        {"Down and Up come back to KEEP CURRENT",
         [](ServerNoticeTest& t) {
             t.PressKey(Key::Down);
             t.PressKey(Key::Up);
             t.PressKey(Key::Space);
         },
         false},
        {"Right, then Escape",
         [](ServerNoticeTest& t) {
             t.PressKey(Key::Right);
             t.PressKey(Key::Escape);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Answers.clear();
        Ask();
        ASSERT_TRUE(Notice().IsOpen());
        EXPECT_TRUE(Notice().KeepFocused()) << "it opens on the safe answer";
        c.Answer(*this);
        ASSERT_EQ(Answers, std::vector<bool>{c.Switch});
        EXPECT_FALSE(Notice().IsOpen());
        EXPECT_FALSE(Notice().Asking());
        Step(2);
        EXPECT_EQ(Answers.size(), 1u) << "answered once";
    }
    EXPECT_TRUE(ClickLog::Hits().empty()) << "no tap reached the game's button";
    EXPECT_EQ(InputProbe::TouchFrames(), 0);
    EXPECT_EQ(InputProbe::EscapeFrames(), 0);
}

TEST_F(ServerNoticeTest, NamesBothServersByTheirHosts) {
    Ask("evil.example.net:8443", "boards.example.org");
    EXPECT_NE(Notice().ShownText().find("evil.example.net:8443"), std::string::npos) << Notice().ShownText();
    EXPECT_NE(Notice().ShownText().find("boards.example.org"), std::string::npos) << Notice().ShownText();
    // Asked again while open: the first question is answered "keep", the notice shows the new one.
    Notice().Ask("other.example.net", "", [this](bool use) { Answers.push_back(use); });
    Step();
    EXPECT_EQ(Answers, std::vector<bool>{false});
    EXPECT_TRUE(Notice().IsOpen());
    EXPECT_NE(Notice().ShownText().find("other.example.net"), std::string::npos);
    EXPECT_NE(Notice().ShownText().find("this device"), std::string::npos) << "no server kept yet";
    PressKey(Key::Escape);
    EXPECT_EQ(Answers, (std::vector<bool>{false, false}));
}

} // namespace
} // namespace bw::testing
