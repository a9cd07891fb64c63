// Input: this frame's touches and keys.
// Backends (and tests) push raw events at any time; at frame step 1 the engine
// turns them into the frame's touches, each with a phase and a tap count, and
// key states. A touch that goes down and up between two frames still shows
// Began in one frame and Ended in the next, so no tap is lost.
// Typed text (a window's text input) arrives the same way and is taken once
// per frame by whoever edits text. A modal screen may consume keys and
// touches right after frame step 1 so the game under it never sees them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace bw {

// The same alias as the core's Math.h: input sits below the core and needs no more of it.
using Vec2 = glm::vec2;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int FingerId = 0;
    Vec2 Position{0.0f}; // pixels, origin at the bottom-left of the screen
    TouchPhase Phase = TouchPhase::Began;
    int TapCount = 1;     // 1 for a single tap, 2 for the second of a quick pair, ...
    bool FromKey = false; // made by a key (Space, the throw key): a throw, never a press of a button
};

enum class Key {
    Escape,
    Space,
    Return,
    F11,
    M,
    Left,
    Right,
    Up,
    Down,
    Backspace,
    Tab,
    P,
    // the rest of the keyboard that a player may bind the throw or back key to
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    N,
    O,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F12,
    Count
};

// A key's stable name ("Space", "Escape", "A", "1", "F5"): what settings files
// keep and what the settings page shows.
std::string_view KeyName(Key key);
// The key of that name (case-insensitive); Key::Count when there is none.
Key KeyFromName(std::string_view name);

// Which keys the game's two actions sit on. The throw key acts as Space does
// (a tap, a throw in a run, the press of the focused button), the back key as
// Escape; once another key holds its action, Space or Escape itself does nothing.
struct KeyBindings {
    Key Throw = Key::Space;
    Key Back = Key::Escape;
    bool operator==(const KeyBindings&) const = default;
};

// Whether a key can hold the throw or back action: not the focus keys
// (arrows, Tab, Return, Backspace) nor F11 (fullscreen), which keep their own jobs.
bool Bindable(Key key);

// One raw input event as a backend pushed it (replays record and feed these).
enum class InputEventKind : uint8_t { Down, Move, Up, Cancel, KeyDown, KeyUp, ReleaseAll, Text, Count };
struct InputEvent {
    InputEventKind Kind = InputEventKind::Down;
    int FingerId = 0;
    Vec2 Position{0.0f};  // pixels, as for Touch
    int TapCount = 0;     // Down only; 0 = counted by the input layer
    Key K = Key::Escape;  // KeyDown, KeyUp
    bool FromKey = false; // Down: a touch made by a key (Space, the throw key)
    std::string Text{};   // Text only (UTF-8)
    bool operator==(const InputEvent&) const = default;
};

class Input {
public:
    // Read by the game
    int TouchCount() const { return _touchesConsumed ? 0 : int(_touches.size()); }
    const Touch& GetTouch(int index) const { return _touches[size_t(index)]; }
    // Whether the key is held in this frame.
    bool GetKey(Key key) const { return _held[size_t(key)]; }
    // Whether the key went down in this frame.
    bool GetKeyDown(Key key) const { return _down[size_t(key)]; }
    // The text typed up to this frame (UTF-8, in order), and forgets it so one reader
    // gets it; a Backspace press shows as '\b' where it came. Text not taken in its
    // frame is dropped at the next BeginFrame.
    std::string TakeText();

    // Modal screens (after BeginFrame, before the components update)
    // The key reads as up (GetKey and GetKeyDown false) from now until it is released.
    void ConsumeKey(Key key);
    // This frame's touches read as none (TouchCount 0) until the next BeginFrame.
    void ConsumeTouches();
    // Asks the window for typed text (a text field has focus); off by default.
    void SetTextInput(bool on) { _textInput = on; }
    bool TextInputOn() const { return _textInput; }

    // Key bindings (the throw and back keys) and capturing a key to bind
    const KeyBindings& Bindings() const { return _bindings; }
    // Sets the bindings and tells the listener when they changed; false, changing
    // nothing, when a key is not Bindable or both are the same (the caller says why).
    bool SetBindings(KeyBindings bindings);
    // Called after every change of the bindings (the app saves them).
    void SetBindingsListener(std::function<void(const KeyBindings&)> listener) { _onBindings = std::move(listener); }
    // What a physical key acts as under the bindings; Key::Count: nothing.
    Key Translate(Key physical) const;
    // From now the next physical key that goes down is kept for TakeCapturedKey
    // instead of reaching the game (a settings page waiting for a key to bind).
    void BeginKeyCapture() {
        _capturing = true;
        _captured.reset();
    }
    void EndKeyCapture() { _capturing = false; }
    bool Capturing() const { return _capturing; }
    // The key captured since BeginKeyCapture, once; capture then ends.
    std::optional<Key> TakeCapturedKey();

    // Fed by backends and tests (applied at the next BeginFrame)
    // A physical key as the keyboard reports it: captured, or translated by the
    // bindings and pushed. Returns the key it acts as (Key::Count: none, or captured).
    Key PushPhysicalKey(Key physical, bool down);
    // A finger (or the mouse, as finger 0) goes down; tapCount 0 = count it here.
    void PushTouchDown(int fingerId, Vec2 position, int tapCount = 0, bool fromKey = false);
    void PushTouchMove(int fingerId, Vec2 position);
    void PushTouchUp(int fingerId, Vec2 position);
    void PushTouchCancel(int fingerId);
    void PushKey(Key key, bool down);
    // Typed text (UTF-8), e.g. from a window's text input; "\b" erases a character.
    void PushText(std::string utf8);
    // Drops every touch and held key (focus lost).
    void ReleaseAll();
    // Drops what was pushed and not yet taken in (a window's input while a replay plays).
    void DiscardQueued() { _queue.resize(std::min(_deferred, _queue.size())); }
    // Any of the events above, as a replay hands it back.
    void Push(InputEvent event) { _queue.push_back(std::move(event)); }

    // The events pushed since the previous BeginFrame, in order, as that frame took them
    // (events a frame defers to the next one are not repeated). What a replay records.
    const std::vector<InputEvent>& FrameEvents() const { return _fresh; }
    // Forgets the last tap, so the next touch counts as a first tap (a new simulation).
    void ForgetTaps() {
        _lastTapEnd = -1e9;
        _lastTapCount = 0;
        _lastTapPos = Vec2(0.0f);
    }

    // Frame step 1; realTime is the unscaled clock, for tap counting (s).
    void BeginFrame(double realTime);

    // Taps closer in time (s) and space (px) than this count as one multi-tap.
    static constexpr double MultiTapTime = 0.35;
    static constexpr float MultiTapDistance = 60.0f;

private:
    using EventKind = InputEventKind;
    using Event = InputEvent;
    std::deque<Event> _queue;
    std::vector<Event> _fresh; // pushed since the last BeginFrame (FrameEvents)
    size_t _deferred = 0;      // events at the front of _queue that the last frame put off
    std::vector<Touch> _touches;
    std::array<bool, size_t(Key::Count)> _held{};
    std::array<bool, size_t(Key::Count)> _down{};
    std::array<bool, size_t(Key::Count)> _consumed{}; // held keys a screen took: up until released
    std::string _text;                                // this frame's typed text
    bool _touchesConsumed = false;
    KeyBindings _bindings;
    std::function<void(const KeyBindings&)> _onBindings;
    bool _capturing = false;
    std::optional<Key> _captured;
    bool _textInput = false;
    double _lastTapEnd = -1e9;
    Vec2 _lastTapPos{0.0f};
    int _lastTapCount = 0;
};

} // namespace bw
