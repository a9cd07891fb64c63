// Typed text and modal consumption in bw::Input, and how the SDL backend's
// event mapping feeds them while a text field has focus.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/backend/sdl/SdlInput.h"
#include "platform/input/Input.h"

namespace bw {
namespace {

// Tests typed text and consumed input at two levels: this fixture pushes straight into Input,
// while SdlTextInputTest hands SDL events to SdlInput, which feeds the Input. At both levels, what
// was pushed is read after Frame has begun a new input frame. Reading can change the state:
// TakeText empties the text, and ConsumeKey and ConsumeTouches hide input from whoever asks next,
// so the order of calls within a frame matters.
class TextInputTest : public ::testing::Test {
protected:
    void Frame() {
        _time += 1.0 / 60.0;
        _input.BeginFrame(_time);
    }
    Input _input;
    double _time = 0;
};

TEST_F(TextInputTest, TextArrivesInOrderWithBackspacesAndIsTakenOnce) {
    _input.PushText("ab");
    // A Backspace press goes into the text as \b at its place in the stream, so a reader can apply
    // typing and erasing in the order they happened. The release adds nothing.
    _input.PushKey(Key::Backspace, true);
    _input.PushKey(Key::Backspace, false);
    // One accented letter as two UTF-8 bytes, which have to come out together and unchanged.
    _input.PushText("\xC3\xA9");
    Frame();
    EXPECT_EQ(_input.TakeText(), "ab\b\xC3\xA9");
    EXPECT_EQ(_input.TakeText(), "") << "one reader gets it";
    EXPECT_TRUE(_input.GetKeyDown(Key::Backspace));
    _input.PushText("lost");
    // This frame offers the text, and the next one drops it because nobody called TakeText in
    // between.
    Frame();
    Frame();
    EXPECT_EQ(_input.TakeText(), "") << "text nobody took in its frame is dropped";

    // Two quick presses between frames: the first release waits a frame, and both still erase.
    for (int i = 0; i < 2; ++i) {
        _input.PushKey(Key::Backspace, true);
        _input.PushKey(Key::Backspace, false);
    }
    Frame();
    EXPECT_EQ(_input.TakeText(), "\b\b");
}

TEST_F(TextInputTest, AConsumedKeyStaysUpUntilReleasedThenWorksAgain) {
    _input.PushKey(Key::Escape, true);
    Frame();
    ASSERT_TRUE(_input.GetKeyDown(Key::Escape));
    _input.ConsumeKey(Key::Escape);
    EXPECT_FALSE(_input.GetKey(Key::Escape));
    EXPECT_FALSE(_input.GetKeyDown(Key::Escape));
    // No release has been pushed, so the key is physically down all along; the consumption has to
    // outlast the frame it was made in.
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_FALSE(_input.GetKey(Key::Escape)) << "still held, still taken";
    }
    // The release is what ends the consumption. It gets its own frame, so the press after it is
    // seen as a new one.
    _input.PushKey(Key::Escape, false);
    Frame();
    _input.PushKey(Key::Escape, true);
    Frame();
    EXPECT_TRUE(_input.GetKeyDown(Key::Escape)) << "a new press reaches the game";

    // Down and up between two frames, taken in the first: no press is left over.
    _input.PushKey(Key::Escape, false);
    Frame();
    _input.PushKey(Key::Return, true);
    _input.PushKey(Key::Return, false);
    Frame();
    // At this point the release is still waiting for the next frame. When it arrives it must end
    // the consumption too, or the fresh press below would stay hidden.
    _input.ConsumeKey(Key::Return);
    Frame();
    EXPECT_FALSE(_input.GetKey(Key::Return));
    _input.PushKey(Key::Return, true);
    Frame();
    EXPECT_TRUE(_input.GetKeyDown(Key::Return));
}

TEST_F(TextInputTest, ConsumedTouchesAreHiddenForTheFrameOnly) {
    _input.PushTouchDown(0, {10, 10});
    Frame();
    ASSERT_EQ(_input.TouchCount(), 1);
    _input.ConsumeTouches();
    EXPECT_EQ(_input.TouchCount(), 0);
    Frame();
    ASSERT_EQ(_input.TouchCount(), 1);
    // The finger never lifted, so the touch went on underneath and comes back as Stationary; Began
    // would look like a second press.
    EXPECT_EQ(_input.GetTouch(0).Phase, TouchPhase::Stationary);
}

class SdlTextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }
    // Passes the event straight to the mapper, without SDL's queue, so it acts in the order of the
    // calls and shows after the next Frame.
    void Handle(SDL_Event e) { _mapper.Handle(e, _input, {1080, 1920}, {540, 960}); }
    static SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event TextEvent(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event holds its text in a fixed array; SDL_strlcpy cuts what does not fit and keeps
        // the terminator.
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        return e;
    }
    void Frame() {
        _time += 1.0 / 60.0;
        _input.BeginFrame(_time);
    }
    SdlInput _mapper;
    Input _input;
    double _time = 0;
};

TEST_F(SdlTextInputTest, WhileTypingSpaceAndMAreTextAndBackspaceRepeats) {
    _mapper.SetTextInput(true);
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    Handle(TextEvent(" "));
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_M));
    Handle(TextEvent("m"));
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE));
    // Holding Backspace while typing erases again with each repeat, so the press and this repeat
    // give two \b after the space and the m.
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, true));
    Frame();
    // Each character appears once: it comes from the text event, and the key press before it adds
    // none.
    EXPECT_EQ(_input.TakeText(), " m\b\b");
    EXPECT_EQ(_input.TouchCount(), 0) << "Space typed a space, not a tap";
    EXPECT_FALSE(_input.GetKey(Key::Space));
    EXPECT_FALSE(_input.GetKey(Key::M)) << "typing m does not mute";
    EXPECT_TRUE(_input.GetKey(Key::Backspace));
}

// A thrown key on a letter types while a field is edited, and Escape still
// leaves the field with the back action on a letter too (that letter types).
TEST_F(SdlTextInputTest, WhileTypingBoundLettersTypeAndEscapeStaysEscape) {
    ASSERT_TRUE(_input.SetBindings({.Throw = Key::Z, .Back = Key::Q}));
    _mapper.SetTextInput(true);
    for (SDL_Scancode code : {SDL_SCANCODE_Z, SDL_SCANCODE_Q}) Handle(KeyEvent(SDL_KEYDOWN, code));
    Handle(TextEvent("zq"));
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    Frame();
    EXPECT_EQ(_input.TakeText(), "zq");
    EXPECT_EQ(_input.TouchCount(), 0) << "the throw key typed, it did not tap";
    EXPECT_FALSE(_input.GetKey(Key::Space));
    EXPECT_TRUE(_input.GetKeyDown(Key::Escape)) << "Escape is Escape while typing";

    // Not typing, the bindings hold again: Escape is nobody's, Q is back.
    _mapper.SetTextInput(false);
    // Escape went down while typing, and its release comes when the bindings no longer use it. It
    // must still be let go, or the check below would find it held.
    Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
    Frame();
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    Frame();
    EXPECT_FALSE(_input.GetKey(Key::Escape));
    // Q was never released after the typing, so a repeat comes first; the new press after it has
    // to act as the back key.
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q, true));
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q));
    Frame();
    EXPECT_TRUE(_input.GetKeyDown(Key::Escape));

    // The throw key down before a field takes the typing, up after: released, not stuck.
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z));
    Frame();
    ASSERT_TRUE(_input.GetKey(Key::Space));
    // Typing starts between the press and the release. Z went down as Key::Space, so its release
    // must lift Space even though letters now count as text.
    _mapper.SetTextInput(true);
    Handle(KeyEvent(SDL_KEYUP, SDL_SCANCODE_Z));
    Frame();
    EXPECT_FALSE(_input.GetKey(Key::Space)) << "the next press would never go down";
}

TEST_F(SdlTextInputTest, OutsideTypingTextIsIgnoredAndSpaceStillTaps) {
    Handle(TextEvent("x"));
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE));
    // Outside typing a repeat adds no second \b, unlike in a text field.
    Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, true));
    Frame();
    EXPECT_EQ(_input.TakeText(), "\b") << "only the press itself";
    EXPECT_EQ(_input.TouchCount(), 1);
    EXPECT_TRUE(_input.GetKey(Key::Space));
}

} // namespace
} // namespace bw
