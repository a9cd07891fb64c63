// Input: this frame's touches and keys.
// Backends (and tests) push raw events at any time; at frame step 1 the engine
// turns them into the frame's touches, each with a phase and a tap count, and
// key states. A touch that goes down and up between two frames still shows
// Began in one frame and Ended in the next, so no tap is lost.
// Typed text (a window's text input) arrives the same way and is taken once
// per frame by whoever edits text. A modal screen may consume keys and
// touches right after frame step 1 so the game under it never sees them.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace bw {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int FingerId = 0;
    Vec2 Position{0.0f};   // pixels, origin at the bottom-left of the screen
    TouchPhase Phase = TouchPhase::Began;
    int TapCount = 1;      // 1 for a single tap, 2 for the second of a quick pair, ...
};

enum class Key { Escape, Space, Return, F11, M, Left, Right, Up, Down, Backspace, Tab, P, Count };

class Input {
public:
    // --- read by the game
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

    // --- modal screens (after BeginFrame, before the components update)
    // The key reads as up (GetKey and GetKeyDown false) from now until it is released.
    void ConsumeKey(Key key);
    // This frame's touches read as none (TouchCount 0) until the next BeginFrame.
    void ConsumeTouches();
    // Asks the window for typed text (a text field has focus); off by default.
    void SetTextInput(bool on) { _textInput = on; }
    bool TextInputOn() const { return _textInput; }

    // --- fed by backends and tests (applied at the next BeginFrame)
    // A finger (or the mouse, as finger 0) goes down; tapCount 0 = count it here.
    void PushTouchDown(int fingerId, Vec2 position, int tapCount = 0);
    void PushTouchMove(int fingerId, Vec2 position);
    void PushTouchUp(int fingerId, Vec2 position);
    void PushTouchCancel(int fingerId);
    void PushKey(Key key, bool down);
    // Typed text (UTF-8), e.g. from a window's text input; "\b" erases a character.
    void PushText(std::string utf8);
    // Drops every touch and held key (focus lost).
    void ReleaseAll();

    // Frame step 1; realTime is the unscaled clock, for tap counting (s).
    void BeginFrame(double realTime);

    // Taps closer in time (s) and space (px) than this count as one multi-tap.
    static constexpr double MultiTapTime = 0.35;
    static constexpr float MultiTapDistance = 60.0f;

private:
    enum class EventKind { Down, Move, Up, Cancel, KeyDown, KeyUp, ReleaseAll, Text };
    struct Event {
        EventKind Kind;
        int FingerId = 0;
        Vec2 Position{0.0f};
        int TapCount = 0;
        Key K = Key::Escape;
        std::string Text{};
    };
    std::deque<Event> _queue;
    std::vector<Touch> _touches;
    std::array<bool, size_t(Key::Count)> _held{};
    std::array<bool, size_t(Key::Count)> _down{};
    std::array<bool, size_t(Key::Count)> _consumed{}; // held keys a screen took: up until released
    std::string _text;                                 // this frame's typed text
    bool _touchesConsumed = false;
    bool _textInput = false;
    double _lastTapEnd = -1e9;
    Vec2 _lastTapPos{0.0f};
    int _lastTapCount = 0;
};

} // namespace bw
