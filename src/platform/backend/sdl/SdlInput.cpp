/*
 * Feeds SDL events, one at a time, into the engine's Input. Handle switches on the event type:
 * fingers and the mouse are converted to bottom-left pixels, keys pass through MapKey and the
 * typing rules, and a controller is turned into keys. What it remembers between events (held
 * fingers, the mouse button, the stick's arrows, an Escape pressed while typing) pairs a release
 * with its press. Fingers, mouse and taps share one set of touch ids, with FreeTouch picking ids
 * for fingers and taps.
 */
#include "platform/backend/sdl/SdlInput.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/input/Input.h"

namespace bw {

namespace {

// Returns false, with key left as it was, for a key the game has no name for; Handle then reports
// the event as not consumed.
bool MapKey(SDL_Scancode code, Key& key) {
    switch (code) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: key = Key::Escape; return true;
    case SDL_SCANCODE_SPACE: key = Key::Space; return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: key = Key::Return; return true;
    case SDL_SCANCODE_F11: key = Key::F11; return true;
    case SDL_SCANCODE_M: key = Key::M; return true;
    case SDL_SCANCODE_LEFT: key = Key::Left; return true;
    case SDL_SCANCODE_RIGHT: key = Key::Right; return true;
    case SDL_SCANCODE_UP: key = Key::Up; return true;
    case SDL_SCANCODE_DOWN: key = Key::Down; return true;
    case SDL_SCANCODE_BACKSPACE: key = Key::Backspace; return true;
    case SDL_SCANCODE_TAB: key = Key::Tab; return true;
    case SDL_SCANCODE_P: key = Key::P; return true;
    case SDL_SCANCODE_0: key = Key::Num0; return true;
    case SDL_SCANCODE_F12: key = Key::F12; return true;
    default: break;
    }
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        // A table rather than an offset, so the letters need not be consecutive in Key.
        static constexpr Key letters[] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G, Key::H, Key::I,
                                          Key::J, Key::K, Key::L, Key::M, Key::N, Key::O, Key::P, Key::Q, Key::R,
                                          Key::S, Key::T, Key::U, Key::V, Key::W, Key::X, Key::Y, Key::Z};
        key = letters[code - SDL_SCANCODE_A];
        return true;
    }
    // SDL numbers the digits 1 to 9 and then 0, which is why 0 has its own case above. Here 3
    // becomes Key::Num1 + 2, so Key must keep Num1 to Num9 in a row.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        key = Key(int(Key::Num1) + (code - SDL_SCANCODE_1));
        return true;
    }
    // F5 becomes Key::F1 + 4, which needs F1 to F10 consecutive in Key.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
        key = Key(int(Key::F1) + (code - SDL_SCANCODE_F1));
        return true;
    }
    return false;
}

// Keys that type a character: while a text field has focus they arrive as text only.
bool Printable(Key key) {
    // The range follows Key's declaration order: a key inserted between A and Num9 would count as
    // typing too.
    return key == Key::Space || (key >= Key::A && key <= Key::Num9) || key == Key::M || key == Key::P;
}

// Window points (top-left origin) to drawable pixels (bottom-left origin).
Vec2 MouseToPixels(int x, int y, IVec2 drawable, IVec2 window) {
    // A window size of zero falls back to a scale of 1 instead of dividing by zero.
    float sx = window.x > 0 ? float(drawable.x) / float(window.x) : 1.0f;
    float sy = window.y > 0 ? float(drawable.y) / float(window.y) : 1.0f;
    // The half aims at the middle of the window point. With a 540 x 960 window and a 1080 x 1920
    // drawable, a click at (0, 0) becomes (1, 1919).
    return {(float(x) + 0.5f) * sx, float(drawable.y) - (float(y) + 0.5f) * sy};
}

// Finger positions run from 0 to 1 with y downwards, so y = 0.25 on a drawable 1920 high becomes
// 1440. Values outside that range are clamped to the edge.
Vec2 FingerToPixels(float x, float y, IVec2 drawable) {
    return {glm::clamp(x, 0.0f, 1.0f) * float(drawable.x), (1.0f - glm::clamp(y, 0.0f, 1.0f)) * float(drawable.y)};
}

} // namespace

// -1 means the finger is not held, either because its press was not recorded or because Reset
// forgot it. Handle then swallows its moves and its release.
int SdlInput::TouchFor(int64_t sdlId) const {
    for (const Finger& f : _fingers)
        if (f.SdlId == sdlId) return f.Touch;
    return -1;
}

// The lowest id in use by neither a finger nor the mouse: with the mouse down and a finger on 1 it
// returns 2, and 1 is free again once that finger lifts.
int SdlInput::FreeTouch() const {
    for (int id = 0;; ++id) {
        bool used = _mouseDown && id == 0;
        for (const Finger& f : _fingers) used = used || f.Touch == id;
        if (!used) return id;
    }
}

// Press and release go out together, so nothing is kept here. Taking a free id keeps the tap from
// ending a touch that a finger is holding.
void SdlInput::Tap(Input& input, IVec2 drawable) {
    const int id = FreeTouch();
    const Vec2 centre{float(drawable.x) * 0.5f, float(drawable.y) * 0.5f};
    input.PushTouchDown(id, centre, 0, true);
    input.PushTouchUp(id, centre);
}

// Pushes no releases of its own. _textInput stays, since it tells whether a text field has focus
// and not what is held down.
void SdlInput::Reset() {
    _fingers.clear();
    _mouseDown = false;
    _stick[0] = _stick[1] = 0;
    _escapeTyping = false;
}

bool SdlInput::Handle(const SDL_Event& e, Input& input, IVec2 drawable, IVec2 window) {
    switch (e.type) {
    case SDL_FINGERDOWN: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true; // the mouse, already handled as the mouse
        // A repeated press of a held finger must not be listed again, or it would take up a second
        // touch id.
        if (TouchFor(e.tfinger.fingerId) >= 0) return true;
        const int id = FreeTouch();
        _fingers.push_back({e.tfinger.fingerId, id});
        input.PushTouchDown(id, FingerToPixels(e.tfinger.x, e.tfinger.y, drawable));
        return true;
    }
    case SDL_FINGERMOTION: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
        const int id = TouchFor(e.tfinger.fingerId);
        if (id >= 0) input.PushTouchMove(id, FingerToPixels(e.tfinger.x, e.tfinger.y, drawable));
        return true;
    }
    case SDL_FINGERUP: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
        const int id = TouchFor(e.tfinger.fingerId);
        if (id < 0) return true;
        input.PushTouchUp(id, FingerToPixels(e.tfinger.x, e.tfinger.y, drawable));
        // Erasing the finger is what frees its touch id for the next one.
        std::erase_if(_fingers, [&](const Finger& f) { return f.SdlId == e.tfinger.fingerId; });
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
        // SDL repeats every touch as a mouse click; the finger events already carried it.
        if (e.button.which == SDL_TOUCH_MOUSEID) return true;
        if (e.button.button != SDL_BUTTON_LEFT) return false;
        _mouseDown = true;
        input.PushTouchDown(0, MouseToPixels(e.button.x, e.button.y, drawable, window),
                            std::max<int>(e.button.clicks, 1));
        return true;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        if (_mouseDown) input.PushTouchMove(0, MouseToPixels(e.motion.x, e.motion.y, drawable, window));
        // Moving the mouse with no button held is not input, so the caller sees it as unconsumed.
        return _mouseDown;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) return true;
        // A release whose press was forgotten by Reset is not passed on.
        if (e.button.button != SDL_BUTTON_LEFT || !_mouseDown) return false;
        _mouseDown = false;
        input.PushTouchUp(0, MouseToPixels(e.button.x, e.button.y, drawable, window));
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Key key = Key::Escape;
        if (!MapKey(e.key.keysym.scancode, key)) return false;
        const bool down = e.type == SDL_KEYDOWN;
        // Typing: these keys arrive as text, not as the game's keys. A release
        // still goes (the key may have gone down before the typing began).
        if (_textInput && Printable(key) && down) return true;
        // Escape always leaves a text field, whichever key the back action sits on.
        // (Its release goes as Escape too, even when the field has closed in between.)
        if (key == Key::Escape && (_textInput || (!down && _escapeTyping))) {
            // PushKey sends Escape as it is, while other keys go through PushPhysicalKey and its
            // bindings.
            if (!e.key.repeat) input.PushKey(Key::Escape, down);
            // If the press closes the field, _textInput is off by the time of the release; this
            // flag brings the release back into this branch, which then clears it.
            _escapeTyping = down;
            return true;
        }
        // A held key reaches the game as one press. Backspace's first press goes on below as a
        // key, and only its repeats become text here.
        if (e.key.repeat) {
            if (_textInput && down && key == Key::Backspace) input.PushText("\b");
            return true;
        }
        // The bindings decide what the key does (the throw key is a tap, as Space).
        if (input.PushPhysicalKey(key, down) == Key::Space && down) Tap(input, drawable);
        return true;
    }
    case SDL_TEXTINPUT:
        if (_textInput) input.PushText(e.text.text);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
            // As Space: a tap (a throw in a run) and the key that presses the focused button.
            if (down) Tap(input, drawable);
            // The tap happens on the press alone, but the key needs both halves or it would stay
            // held.
            input.PushKey(Key::Space, down);
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: input.PushKey(Key::Up, down); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: input.PushKey(Key::Down, down); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: input.PushKey(Key::Left, down); return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: input.PushKey(Key::Right, down); return true;
        case SDL_CONTROLLER_BUTTON_START: input.PushKey(Key::P, down); return true;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK: input.PushKey(Key::Escape, down); return true;
        default: return false;
        }
    }
    case SDL_CONTROLLERAXISMOTION: {
        const int axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX   ? 0
                         : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1
                                                                     : -1;
        if (axis < 0) return false;
        // Two thresholds, so a stick resting near one does not chatter.
        constexpr int Press = 16384, Release = 8192; // of 32767
        const int value = e.caxis.value;
        int& held = _stick[axis];
        // From rest, 20000 gives 1, falling to 12000 keeps 1, and 5000 gives 0; from rest, 12000
        // stays 0. A jump from 20000 to -20000 goes straight from 1 to -1.
        const int wanted = value > Press ? 1 : value < -Press ? -1 : std::abs(value) < Release ? 0 : held;
        if (wanted == held) return true;
        const Key keys[2][2] = {{Key::Left, Key::Right}, {Key::Up, Key::Down}}; // y grows downwards
        // The old arrow is released before the new one is pressed, so opposite arrows are not held
        // together. The comparison picks the column: false is Left or Up, true is Right or Down.
        if (held != 0) input.PushKey(keys[axis][held > 0], false);
        if (wanted != 0) input.PushKey(keys[axis][wanted > 0], true);
        held = wanted;
        return true;
    }
    default: return false;
    }
}

} // namespace bw
