// The SDL window backend under a private Xvfb: events pushed into SDL's queue
// reach the engine's input through PollEvents, the window's drawable size is
// the screen size, closing asks to quit, no display is a clear error, and the
// window carries the application's class and icon for the desktop.
#include <SDL.h>

#include "X11WindowFacts.h"

#include "platform/render/GlTestSupport.h"
#include "platform/render/Render.h"
#include "platform/render/RenderSystem.h"
#include "platform/tween/TweenPlayer.h"

namespace bw::testing {
namespace {

// Drives a real engine window with synthetic events and reads back the input, screen size, quit
// flag and the X server's own view of the window. Push and the event builders only fill SDL's
// queue; the engine sees an event when Step runs a frame, so each test pushes, steps and then
// looks. SetUp loads a small camera scene and runs one frame, so that a test starts with no events
// left from start-up. The two tests outside the fixture call SdlBackend::Create themselves and
// change process-wide environment variables.
class SdlBackendGlTest : public GlEngineTest {
protected:
    IVec2 WindowSize() const override { return {270, 480}; }
    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
    // number on error. The ASSERT leaves only this helper, so after a failure the calling test
    // still runs on.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    SDL_Event Mouse(Uint32 type, int x, int y, Uint8 clicks, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(Window().Window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        return e;
    }
    SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(Window().Window());
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
    void SetUp() override {
        GlEngineTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the
        // set-up would go on for a test already skipped.
        if (IsSkipped()) return;
        WriteAsset("scenes/s.json", R"({ "objects": [ { "name": "Cam", "components": [ { "type": "Camera" } ] } ] })");
        Load("s");
        Step(); // drain what the window system queued at start
    }
};

TEST_F(SdlBackendGlTest, ASyntheticClickIsTouchZeroBeganThenEnded) {
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 135, 240, 1));
    Push(Mouse(SDL_MOUSEBUTTONUP, 135, 240, 1));
    // Press and release are both queued before this one frame, yet only the press shows: the
    // release is held back to the next frame, so code that looks once a frame cannot miss a quick
    // click.
    Step();
    const Input& in = E().GetInput();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).FingerId, 0);
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_EQ(in.GetTouch(0).TapCount, 1);
    // The click at (135, 240) is the middle of the 270 x 480 window, so it must land at half the
    // screen size, whatever the drawable's scale.
    IVec2 screen = E().ScreenSize();
    EXPECT_NEAR(in.GetTouch(0).Position.x, float(screen.x) / 2, 2.0f);
    EXPECT_NEAR(in.GetTouch(0).Position.y, float(screen.y) / 2, 2.0f);
    Step();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Ended);

    // A double click carries SDL's click count.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, 2));
    Step();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).TapCount, 2);
}

TEST_F(SdlBackendGlTest, ATouchMadeMouseClickIsDropped) {
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 135, 240, 1, SDL_TOUCH_MOUSEID));
    Push(Mouse(SDL_MOUSEBUTTONUP, 135, 240, 1, SDL_TOUCH_MOUSEID));
    // A click that got through would still show after two frames, in its Ended phase, so a count
    // of zero means both events were dropped.
    Step(2);
    EXPECT_EQ(E().GetInput().TouchCount(), 0);
}

TEST_F(SdlBackendGlTest, SpaceIsATapAndAKey) {
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    Step();
    const Input& in = E().GetInput();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_TRUE(in.GetKeyDown(Key::Space));
    // No key-up has been pushed, yet the tap ends here: the tap runs its course in two frames,
    // while the key state follows the real key.
    Step();
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0).Phase, TouchPhase::Ended);
    EXPECT_TRUE(in.GetKey(Key::Space)) << "held until released";
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE));
    Step();
    EXPECT_FALSE(in.GetKey(Key::Space));
}

TEST_F(SdlBackendGlTest, ScreenSizeFollowsTheDrawable) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(Window().Window(), &w, &h);
    EXPECT_EQ(E().ScreenSize(), IVec2(w, h));
    SDL_SetWindowSize(Window().Window(), 300, 200);
    // The resize goes through the window system and may take a while to arrive. The loop gives it
    // up to 20 waits of 10 ms, about 200 ms, and stepping is what lets the engine pick up the new
    // size.
    for (int i = 0; i < 20 && E().ScreenSize() != IVec2(300, 200); ++i) {
        SDL_Delay(10);
        Step();
    }
    EXPECT_EQ(E().ScreenSize(), IVec2(300, 200));
    EXPECT_EQ(Render().FramebufferSize(), IVec2(300, 200));
}

TEST_F(SdlBackendGlTest, ClosingTheWindowAsksToQuit) {
    SDL_Event q{};
    q.type = SDL_QUIT;
    Push(q);
    // Still false here, because a queued event does nothing until a frame polls it.
    EXPECT_FALSE(E().QuitRequested());
    Step();
    EXPECT_TRUE(E().QuitRequested());
}

TEST_F(SdlBackendGlTest, F11WithoutAWindowManagerCoversTheDisplayAndComesBack) {
    // The private X server runs no window manager, so nobody answers SDL's
    // fullscreen request: the window must really cover the display, as the X
    // server has it, and be drawn at that size.
    SDL_Window* w = Window().Window();
    // Taken before the first key press, as the position and size that the second press has to
    // bring back.
    auto before = ReadX11Geometry(w);
    if (!before) GTEST_SKIP() << "not an X11 window";
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
    ASSERT_EQ(IVec2(before->Width, before->Height), IVec2(270, 480));

    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11));
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F11));
    // Down and up together must toggle once; a toggle on each of them would cancel out and leave
    // the window as it was.
    Step(2);
    EXPECT_TRUE(Window().IsFullscreen());
    auto full = ReadX11Geometry(w);
    ASSERT_TRUE(full);
    EXPECT_EQ(IVec2(full->X, full->Y), IVec2(display.x, display.y));
    EXPECT_EQ(IVec2(full->Width, full->Height), IVec2(display.w, display.h)) << "the X window kept its size";
    EXPECT_EQ(E().ScreenSize(), IVec2(display.w, display.h));
    Frame f = Grab();
    EXPECT_EQ(IVec2(f.Width, f.Height), IVec2(display.w, display.h)) << "the frame is drawn at the new size";

    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11));
    Push(KeyEvent(SDL_KEYUP, SDL_SCANCODE_F11));
    Step(2);
    EXPECT_FALSE(Window().IsFullscreen());
    auto back = ReadX11Geometry(w);
    ASSERT_TRUE(back);
    EXPECT_EQ(IVec2(back->Width, back->Height), IVec2(270, 480)) << "the second press gives the window back";
    EXPECT_EQ(IVec2(back->X, back->Y), IVec2(before->X, before->Y));
    EXPECT_EQ(E().ScreenSize(), IVec2(270, 480));
}

TEST(SdlBackendNoDisplay, IsUnavailable) {
    const char* old = std::getenv("DISPLAY");
    // Copied at once, because setenv may invalidate the pointer getenv returned. Later the old
    // pointer is only tested for null.
    std::string saved = old ? old : "";
    const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
    std::string savedDriver = oldDriver ? oldDriver : "";
    // Names a display where no server is expected, and the next line pins SDL to its x11 driver so
    // that it cannot fall back on another one.
    setenv("DISPLAY", ":97531", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto r = SdlBackend::Create({.Hidden = true});
    // Restored before the assertions, since a failing ASSERT returns at once and would leave later
    // tests in this process without their display. A variable that was not set is unset again, not
    // left empty.
    if (old) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    if (oldDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.GetError().Code, ErrorCode::Unavailable);
}

TEST(SdlBackendIdentity, TheWindowCarriesTheApplicationsClassAndIcon) {
    const std::string& why = EnsureDisplay();
    if (!why.empty()) GTEST_SKIP() << why;
    // SDL can take the window class from this variable, so a value inherited from the environment
    // could hide the AppId.
    unsetenv("SDL_VIDEO_X11_WMCLASS");
    auto r = SdlBackend::Create({.Width = 100, .Height = 100, .AppId = "org.example.Test", .Hidden = true});
    ASSERT_TRUE(r.Ok()) << r.GetError().Message;
    SdlBackend& window = *r.Value();
    // A 2 x 1 icon: one red pixel, one half-transparent blue one.
    window.SetIcon({255, 0, 0, 255, 0, 0, 255, 128}, 2, 1);
    // A 2 x 1 icon needs 2 * 1 * 4 = 8 bytes of RGBA, and this has 3.
    window.SetIcon({1, 2, 3}, 2, 1); // pixels that do not fit are refused, the icon stays

    std::optional<X11WindowFacts> facts = ReadX11WindowFacts(window.Window());
    if (!facts) GTEST_SKIP() << "not an X11 window";
    EXPECT_EQ(facts->Class, "org.example.Test");
    ASSERT_EQ(facts->Icon.size(), 4u) << "width, height and two pixels";
    EXPECT_EQ(facts->Icon[0], 2u);
    EXPECT_EQ(facts->Icon[1], 1u);
    // The RGBA bytes 255, 0, 0, 255 are packed with alpha on top: 0xFF for alpha, 0xFF for red,
    // then zero green and blue.
    EXPECT_EQ(facts->Icon[2], 0xFFFF0000u) << "ARGB";
    EXPECT_EQ(facts->Icon[3] >> 24, 128u);
    EXPECT_EQ(facts->Icon[3] & 0xFFu, 255u);
}

} // namespace
} // namespace bw::testing
