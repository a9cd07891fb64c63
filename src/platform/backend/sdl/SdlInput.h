// SdlInput: SDL events to the engine's input. Touch fingers become touches
// (normalised coordinates to pixels, bottom-left origin); the left mouse
// button is touch 0 (down, moves while held, up; tap count from SDL's click
// count); Space, a game controller's A button, taps touch 0 at the screen's
// centre. Mouse events SDL makes up from touches are dropped, so one tap never
// counts twice. Keys: Escape and the back key (AC_BACK, a controller's B or
// Back) -> Key::Escape, Space, Return, F11, M, P, Tab, the arrows, Backspace;
// a controller's A is Space as well as the tap, its D-pad and its left stick
// the arrows (the stick tipped past half way is an arrow held, let go once
// back under a quarter), its Start the pause key P.
// While a text field has focus (SetTextInput), typed text (SDL_TEXTINPUT)
// goes to Input::PushText, the keys that type (Space, letters, digits, the throw
// key among them) are typing rather than a tap or a key, Escape is Escape
// whichever key the back action sits on, and a held Backspace's repeats keep
// erasing ("\b").
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

union SDL_Event;

namespace bw {

class Input;

class SdlInput {
public:
    // Feeds one event into input; drawable and window sizes convert positions to pixels.
    // Returns true when the event was input (consumed), false otherwise.
    bool Handle(const SDL_Event& event, Input& input, IVec2 drawable, IVec2 window);
    // Forgets held fingers, the mouse and the stick (focus lost: the engine releases everything).
    void Reset();
    // Whether a text field has focus (the backend also starts SDL's text input then).
    void SetTextInput(bool on) { _textInput = on; }

private:
    struct Finger {
        int64_t SdlId = 0;
        int Touch = 0;
    };
    std::vector<Finger> _fingers;
    bool _mouseDown = false;
    bool _textInput = false;
    bool _escapeTyping = false; // Escape went down as Escape while typing: its release goes as Escape too
    int _stick[2] = {0, 0};     // the left stick's arrow held on each axis (x, y): -1, 0 or 1

    int TouchFor(int64_t sdlId) const;
    int FreeTouch() const;
    void Tap(Input& input, IVec2 drawable);
};

} // namespace bw
