// SDL events to engine input, through SDL's own event queue (no window needed).
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlInput.h"
#include "platform/input/Input.h"

namespace bw {
namespace {

// Sends hand-made SDL events through SDL's queue into SdlInput, which feeds an Input, and checks
// what a game would read in the following frame. Frame is the step that moves everything: it
// drains the queue through the mapper and then begins an input frame, so a press and release
// pushed together take two calls to play out. Mapper and input live as long as one test, so a loop
// over cases must release what it pressed and let ended touches go. The last two tests use the
// bindings and key names without SDL events.
constexpr IVec2 DrawableSize{1080, 1920}; // a high-DPI drawable twice the window
constexpr IVec2 WindowSize{540, 960};

class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL counts initialisations per subsystem, so each one here is paired with the
        // SDL_QuitSubSystem in TearDown.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // The queue belongs to the whole process; emptying it keeps events raised by start-up from
        // being taken for the test's own.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Polls SDL's queue into the input and starts a frame.
    void Frame() {
        // The queue is drained before BeginFrame because that call makes the gathered events
        // visible. The other way round, each event would show up a frame late.
        SDL_Event e;
        while (SDL_PollEvent(&e)) _mapper.Handle(e, _input, DrawableSize, WindowSize);
        // BeginFrame is given a running time, not a step, so the sum is kept between calls.
        _time += 1.0 / 60.0;
        _input.BeginFrame(_time);
    }
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint8 clicks = 1, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        return e;
    }
    static SDL_Event KeyEvent(Uint32 type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }

    // Holds the typing mode set by SetTextInput. GoogleTest builds a new fixture for each test, so
    // neither that mode nor the input's bindings carry over to the next one.
    SdlInput _mapper;
    Input _input;
    double _time = 0;
};

TEST_F(SdlInputTest, LeftClickIsTouchZeroWithSdlsTapCount) {
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200, 2));
    Push(Mouse(SDL_MOUSEBUTTONUP, 100, 200, 2));
    Frame();
    ASSERT_EQ(_input.TouchCount(), 1);
    const Touch& t = _input.GetTouch(0);
    EXPECT_EQ(t.FingerId, 0);
    EXPECT_EQ(t.Phase, TouchPhase::Began);
    EXPECT_EQ(t.TapCount, 2);
    // Window points to drawable pixels, origin at the bottom-left.
    EXPECT_NEAR(t.Position.x, 201.0f, 0.01f);
    // The click counts as the middle of its window point and is then scaled by 2: x is (100 + 0.5)
    // * 2 = 201, and y is (200 + 0.5) * 2 = 401 from the top, so 1920 - 401 = 1519 from the
    // bottom.
    EXPECT_NEAR(t.Position.y, 1920.0f - 401.0f, 0.01f);
    // Nothing new was pushed; the release queued with the press was held back and comes out now.
    // The Ended phase then lasts for this one frame.
    Frame();
    ASSERT_EQ(_input.TouchCount(), 1);
    EXPECT_EQ(_input.GetTouch(0).Phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(_input.TouchCount(), 0);
}

TEST_F(SdlInputTest, HeldMouseMovesTouchZero) {
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    Frame();
    // The event's own button mask stays zero, so the move counts as a drag because of the earlier
    // press.
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 50;
    m.motion.y = 60;
    Push(m);
    Frame();
    ASSERT_EQ(_input.TouchCount(), 1);
    EXPECT_EQ(_input.GetTouch(0).Phase, TouchPhase::Moved);
    // (50 + 0.5) * 2 = 101 in drawable pixels.
    EXPECT_NEAR(_input.GetTouch(0).Position.x, 101.0f, 0.01f);
}

TEST_F(SdlInputTest, MouseEventsMadeUpFromTouchesAreDropped) {
    // SDL also makes up mouse events for touches and marks them with SDL_TOUCH_MOUSEID. Taking
    // them as well would count one finger twice.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200, 1, SDL_TOUCH_MOUSEID));
    Push(Mouse(SDL_MOUSEBUTTONUP, 100, 200, 1, SDL_TOUCH_MOUSEID));
    Frame();
    EXPECT_EQ(_input.TouchCount(), 0);

    // The finger itself counts once, in normalised coordinates.
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.touchId = 1;
    // SDL's finger IDs can be any number, while the engine hands out its own small ones: 77 must
    // come out as FingerId 0.
    f.tfinger.fingerId = 77;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.25f;
    Push(f);
    // The made-up mouse press for the same spot: 0.25 * 540 = 135 and 0.25 * 960 = 240.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 135, 240, 1, SDL_TOUCH_MOUSEID));
    Frame();
    ASSERT_EQ(_input.TouchCount(), 1);
    EXPECT_EQ(_input.GetTouch(0).FingerId, 0);
    // Normalised coordinates scale straight to the drawable, with no half point added: 0.25 * 1080
    // = 270, and for y 1920 - 0.25 * 1920 = 1440 from the bottom.
    EXPECT_NEAR(_input.GetTouch(0).Position.x, 270.0f, 0.01f);
    EXPECT_NEAR(_input.GetTouch(0).Position.y, 1440.0f, 0.01f);
}

TEST_F(SdlInputTest, SpaceAndControllerATapTouchZero) {
    struct Case {
        const char* Name;
        SDL_Event Down;
        SDL_Event Up;
    };
    SDL_Event a{};
    a.type = SDL_CONTROLLERBUTTONDOWN;
    a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    SDL_Event aUp = a;
    aUp.type = SDL_CONTROLLERBUTTONUP;
    const Case cases[] = {
        {"space", KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE), KeyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE)},
        {"controller A", a, aUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Push(c.Down);
        Frame();
        ASSERT_EQ(_input.TouchCount(), 1);
        EXPECT_EQ(_input.GetTouch(0).FingerId, 0);
        EXPECT_EQ(_input.GetTouch(0).Phase, TouchPhase::Began);
        // The centre of the 1080 x 1920 drawable; that it equals the window size is only because
        // the scale is 2.
        EXPECT_EQ(_input.GetTouch(0).Position, Vec2(540, 960));
        EXPECT_TRUE(_input.GetTouch(0).FromKey) << "a throw, not a tap on whatever button sits at the centre";
        Push(c.Up);
        Frame();
        ASSERT_EQ(_input.TouchCount(), 1);
        EXPECT_EQ(_input.GetTouch(0).Phase, TouchPhase::Ended);
        // Lets the ended touch disappear, so that the next case again finds exactly one touch.
        Frame();
    }
    EXPECT_FALSE(_input.GetKey(Key::Space));
}

TEST_F(SdlInputTest, BackKeysAreEscape) {
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_B;
    const SDL_Event downs[] = {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK),
                               b};
    for (const SDL_Event& d : downs) {
        Push(d);
        Frame();
        EXPECT_TRUE(_input.GetKeyDown(Key::Escape));
        EXPECT_TRUE(_input.GetKey(Key::Escape));
        SDL_Event up = d;
        // The copy keeps the key or button of the press, and its state field still says pressed,
        // so the release has to be recognised by the event type alone.
        up.type = d.type == SDL_KEYDOWN ? Uint32(SDL_KEYUP) : Uint32(SDL_CONTROLLERBUTTONUP);
        Push(up);
        Frame();
        EXPECT_FALSE(_input.GetKey(Key::Escape));
    }
    EXPECT_EQ(_input.TouchCount(), 0);
}

// The left stick moves the focus as the D-pad does: tipped past half way an
// arrow goes down once (a stick held there is one arrow held, not a stream),
// back under a quarter it is let go; in between nothing changes either way.
TEST_F(SdlInputTest, TheLeftStickTippedIsAnArrowHeld) {
    auto axis = [](SDL_GameControllerAxis a, int value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = Uint8(a);
        e.caxis.value = Sint16(value);
        return e;
    };
    struct Step {
        const char* Name;
        SDL_GameControllerAxis Axis;
        int Value;
        Key Down; // the arrow that goes down now (Key::Count: none)
        Key Held; // the arrow held afterwards (Key::Count: none)
    } steps[] = {
        {"a small tip is nothing", SDL_CONTROLLER_AXIS_LEFTX, 12000, Key::Count, Key::Count},
        {"past half way right", SDL_CONTROLLER_AXIS_LEFTX, 30000, Key::Right, Key::Right},
        {"still held there", SDL_CONTROLLER_AXIS_LEFTX, 32767, Key::Count, Key::Right},
        {"easing back, above a quarter, still held", SDL_CONTROLLER_AXIS_LEFTX, 12000, Key::Count, Key::Right},
        {"under a quarter: let go", SDL_CONTROLLER_AXIS_LEFTX, 4000, Key::Count, Key::Count},
        {"straight across to the left", SDL_CONTROLLER_AXIS_LEFTX, -32768, Key::Left, Key::Left},
        {"flicked right from the left", SDL_CONTROLLER_AXIS_LEFTX, 32767, Key::Right, Key::Right},
        {"centred", SDL_CONTROLLER_AXIS_LEFTX, 0, Key::Count, Key::Count},
        {"down is down (y grows downwards)", SDL_CONTROLLER_AXIS_LEFTY, 30000, Key::Down, Key::Down},
        {"up", SDL_CONTROLLER_AXIS_LEFTY, -30000, Key::Up, Key::Up},
        {"the right stick moves nothing", SDL_CONTROLLER_AXIS_RIGHTX, 32767, Key::Count, Key::Up},
    };
    // The rows run in order and each starts from the stick position the one before left. Full tip
    // is 32767, so half is about 16384 and a quarter about 8192: 12000 lies between them, which is
    // nothing from rest but keeps Right held after 30000, while 4000 lets it go.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        Push(axis(s.Axis, s.Value));
        Frame();
        // All four arrows are compared, not just the expected one. In the flick from left to right
        // this shows Left being released in the same frame as Right goes down.
        for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down}) {
            EXPECT_EQ(_input.GetKeyDown(k), k == s.Down) << KeyName(k) << " went down";
            EXPECT_EQ(_input.GetKey(k), k == s.Held) << KeyName(k) << " held";
        }
    }
    EXPECT_EQ(_input.TouchCount(), 0);
}

// A rebound throw key is a tap and Space as the game reads it; Space itself
// then does nothing, and the same for the back key and Escape.
TEST_F(SdlInputTest, BoundKeysActAsThrowAndBackAndTheirOldKeysGoQuiet) {
    // Both actions move off their default keys, so the cases below can check the new keys as well
    // as the old ones.
    _input.SetBindings({.Throw = Key::Z, .Back = Key::Num1});
    struct Case {
        const char* Name;
        SDL_Scancode Code;
        Key ActsAs; // Key::Count: nothing
        bool Taps;
    } cases[] = {
        {"the throw key", SDL_SCANCODE_Z, Key::Space, true},
        {"Space, its action moved", SDL_SCANCODE_SPACE, Key::Count, false},
        {"the back key", SDL_SCANCODE_1, Key::Escape, false},
        {"Escape, its action moved", SDL_SCANCODE_ESCAPE, Key::Count, false},
        {"another letter keeps its own name", SDL_SCANCODE_Q, Key::Q, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Push(KeyEvent(SDL_KEYDOWN, c.Code));
        Frame();
        EXPECT_EQ(_input.TouchCount(), c.Taps ? 1 : 0);
        for (Key k : {Key::Space, Key::Escape, Key::Q}) EXPECT_EQ(_input.GetKeyDown(k), k == c.ActsAs) << KeyName(k);
        Push(KeyEvent(SDL_KEYUP, c.Code));
        // The first frame shows the tap's Ended phase and the second clears it; with only one, the
        // next case would count a leftover touch where it expects none.
        Frame();
        Frame();
    }
}

TEST_F(SdlInputTest, ACapturedKeyReachesNobodyButTheCapture) {
    // The bindings are still the defaults, under which Space would throw, so the capture has to
    // take the key before the bindings act on it.
    _input.BeginKeyCapture();
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    Frame();
    EXPECT_EQ(_input.TouchCount(), 0) << "no throw while a key is being bound";
    EXPECT_FALSE(_input.GetKeyDown(Key::Space));
    EXPECT_EQ(_input.TakeCapturedKey(), Key::Space);
    EXPECT_FALSE(_input.Capturing());
    EXPECT_EQ(_input.TakeCapturedKey(), std::nullopt) << "taken once";
}

TEST_F(SdlInputTest, WhileTypingLettersAndDigitsAreTextNotKeys) {
    _input.SetBindings({.Throw = Key::Z, .Back = Key::Escape});
    _mapper.SetTextInput(true);
    // With these bindings the same press would give a touch and Key::Space outside typing.
    Push(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z));
    Frame();
    EXPECT_EQ(_input.TouchCount(), 0) << "a name with a z in it throws nothing";
    EXPECT_FALSE(_input.GetKeyDown(Key::Space));
}

TEST(KeyBindings, RefusedWhenBothAreOneKeyOrAFocusKey) {
    Input input;
    int told = 0;
    input.SetBindingsListener([&](const KeyBindings&) { ++told; });
    for (KeyBindings bad :
         {KeyBindings{.Throw = Key::A, .Back = Key::A}, KeyBindings{.Throw = Key::Return, .Back = Key::Escape},
          KeyBindings{.Throw = Key::Space, .Back = Key::Tab}})
        EXPECT_FALSE(input.SetBindings(bad));
    // A refused pair changes nothing, not even the half that was acceptable, such as Escape next
    // to Return. The listener is not called either.
    EXPECT_EQ(input.Bindings(), KeyBindings{});
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(input.SetBindings({.Throw = Key::F5, .Back = Key::B}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(input.Bindings().Throw, Key::F5);
}

TEST(KeyNames, RoundTripEveryKey) {
    // Key::Count is one past the last key, so it bounds the loop and also serves as the answer for
    // a name that matches no key.
    for (int k = 0; k < int(Key::Count); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(KeyFromName(KeyName(Key(k))), Key(k));
    }
    EXPECT_EQ(KeyFromName("space"), Key::Space);
    // A name has to match as a whole; beginning with a key's name is not enough.
    EXPECT_EQ(KeyFromName("Spacebar"), Key::Count);
    EXPECT_EQ(KeyFromName(""), Key::Count);
}

} // namespace
} // namespace bw
