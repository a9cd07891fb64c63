/*
 * Turns raw touch, key and text events into a steady picture of one frame. The touch, key and text
 * pushes only append to one queue, and BeginFrame drains it into the touches, the key states and
 * the typed text. An event that would hide a change the frame has yet to show goes back to the
 * head of the queue for the next frame. Physical keys pass through capture and the bindings before
 * they are queued, so the key states are indexed by what a key acts as. The consume methods alter
 * the state BeginFrame built, so they must run after it.
 */
#include "platform/input/Input.h"

#include <algorithm>

#include <array>
#include <cctype>

#include <glm/geometric.hpp>

namespace bw {

namespace {

// Indexed by the value of Key, so the order must follow the enum; a name moved here alone would
// pair keys with wrong names. A missing name would still compile and leave an empty entry at the
// end.
constexpr std::array<std::string_view, size_t(Key::Count)> KeyNames = {
    "Escape", "Space", "Return", "F11", "M",  "Left", "Right", "Up", "Down", "Backspace", "Tab", "P",  "A", "B", "C",
    "D",      "E",     "F",      "G",   "H",  "I",    "J",     "K",  "L",    "N",         "O",   "Q",  "R", "S", "T",
    "U",      "V",     "W",      "X",   "Y",  "Z",    "0",     "1",  "2",    "3",         "4",   "5",  "6", "7", "8",
    "9",      "F1",    "F2",     "F3",  "F4", "F5",   "F6",    "F7", "F8",   "F9",        "F10", "F12"};

} // namespace

std::string_view KeyName(Key key) {
    return size_t(key) < KeyNames.size() ? KeyNames[size_t(key)] : std::string_view("?");
}

Key KeyFromName(std::string_view name) {
    for (size_t i = 0; i < KeyNames.size(); ++i) {
        const std::string_view k = KeyNames[i];
        // Equal lengths let the loop below index both strings, and keep a prefix from matching:
        // "F1" is not "F10".
        if (k.size() != name.size()) continue;
        bool same = true;
        for (size_t c = 0; c < k.size() && same; ++c)
            same = std::tolower(static_cast<unsigned char>(k[c])) == std::tolower(static_cast<unsigned char>(name[c]));
        if (same) return Key(i);
    }
    return Key::Count;
}

bool Bindable(Key key) {
    switch (key) {
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
    case Key::Tab:
    case Key::Return:
    case Key::Backspace:
    case Key::F11:
    case Key::Count: return false;
    default: return true;
    }
}

bool Input::SetBindings(KeyBindings b) {
    if (!Bindable(b.Throw) || !Bindable(b.Back) || b.Throw == b.Back) return false;
    // Unchanged bindings count as success, but the listener is not called.
    if (b == _bindings) return true;
    // A key that changes its action while held must not stay down under the old one.
    for (Key k : {Key::Space, Key::Escape}) {
        // The states are kept under the actions' own keys, Space and Escape, whichever physical
        // keys are bound to them.
        _held[size_t(k)] = false;
        _down[size_t(k)] = false;
    }
    _bindings = b;
    if (_onBindings) _onBindings(_bindings);
    return true;
}

Key Input::Translate(Key physical) const {
    // The bound keys are tested before the bare Space and Escape, so a swap works: with Throw on
    // Escape and Back on Space, Escape gives Space and Space gives Escape.
    if (physical == _bindings.Throw) return Key::Space;
    if (physical == _bindings.Back) return Key::Escape;
    if (physical == Key::Space || physical == Key::Escape) return Key::Count; // their action is on another key
    return physical;
}

std::optional<Key> Input::TakeCapturedKey() {
    std::optional<Key> k = _captured;
    if (k) {
        // Capture goes on swallowing keys until the captured one is taken here; an empty result
        // leaves it running.
        _captured.reset();
        _capturing = false;
    }
    return k;
}

Key Input::PushPhysicalKey(Key physical, bool down) {
    if (_capturing) {
        // The first press wins; later presses and all releases are swallowed while capture lasts.
        if (down && !_captured) _captured = physical;
        return Key::Count;
    }
    const Key logical = Translate(physical);
    if (logical != Key::Count) PushKey(logical, down);
    return logical;
}

void Input::PushTouchDown(int fingerId, Vec2 position, int tapCount, bool fromKey) {
    Event e{EventKind::Down, fingerId, position, tapCount};
    e.FromKey = fromKey;
    _queue.push_back(e);
}
void Input::PushTouchMove(int fingerId, Vec2 position) { _queue.push_back({EventKind::Move, fingerId, position}); }
void Input::PushTouchUp(int fingerId, Vec2 position) { _queue.push_back({EventKind::Up, fingerId, position}); }
void Input::PushTouchCancel(int fingerId) { _queue.push_back({EventKind::Cancel, fingerId}); }
void Input::PushKey(Key key, bool down) {
    Event e{down ? EventKind::KeyDown : EventKind::KeyUp};
    e.K = key;
    _queue.push_back(e);
}
void Input::PushText(std::string utf8) {
    if (utf8.empty()) return;
    Event e{EventKind::Text};
    e.Text = std::move(utf8);
    _queue.push_back(std::move(e));
}
// Queued like the rest, so it takes effect after the events pushed before it.
void Input::ReleaseAll() { _queue.push_back({EventKind::ReleaseAll}); }

std::string Input::TakeText() {
    std::string text;
    text.swap(_text);
    return text;
}

void Input::ConsumeKey(Key key) {
    // Marking a key that is not held would swallow its next press, since only a release or
    // ReleaseAll clears the mark.
    if (!_held[size_t(key)]) return;
    _held[size_t(key)] = false;
    _down[size_t(key)] = false;
    _consumed[size_t(key)] = true;
}

void Input::ConsumeTouches() { _touchesConsumed = true; }

void Input::BeginFrame(double realTime) {
    // Touches that ended last frame are gone; the rest become stationary.
    std::erase_if(_touches,
                  [](const Touch& t) { return t.Phase == TouchPhase::Ended || t.Phase == TouchPhase::Canceled; });
    for (Touch& t : _touches) t.Phase = TouchPhase::Stationary;
    _down.fill(false);
    _text.clear();
    _touchesConsumed = false;

    // Events the last frame put off sit at the front and were reported then, so they are skipped:
    // with 2 deferred and 5 queued, the last 3 are fresh. This must run before the loop empties
    // the queue.
    _fresh.assign(_queue.begin() + long(std::min(_deferred, _queue.size())), _queue.end());

    auto find = [this](int id) -> Touch* {
        for (Touch& t : _touches)
            if (t.FingerId == id) return &t;
        return nullptr;
    };

    // Apply queued events in order; an event for a finger that already changed
    // phase this frame in a way the frame must show (began, ended) waits for the next frame.
    std::deque<Event> later;
    std::vector<int> touchedThisFrame;
    auto seen = [&](int id) {
        return std::find(touchedThisFrame.begin(), touchedThisFrame.end(), id) != touchedThisFrame.end();
    };
    while (!_queue.empty()) {
        Event e = _queue.front();
        _queue.pop_front();
        // ReleaseAll waits along with the touches, while keys and text go on. A deferred key
        // release holds touches back too, as it also lands in this list.
        if (!later.empty() && e.Kind != EventKind::KeyDown && e.Kind != EventKind::KeyUp && e.Kind != EventKind::Text) {
            later.push_back(e); // keep the order of touch events behind a deferred one
            continue;
        }
        switch (e.Kind) {
        case EventKind::Down: {
            // The finger already went up or down in this frame; taking the new touch now would
            // overwrite that one before the game saw it.
            if (seen(e.FingerId)) {
                later.push_back(e);
                break;
            }
            if (Touch* old = find(e.FingerId)) old->Phase = TouchPhase::Ended; // lost its up
            int taps = e.TapCount;
            // The time is that of the frame, not of the push. After a single tap that ended at
            // 10.0 s, a touch close by counts as tap 2 in a frame at 10.3 s, but as tap 1 at 10.4
            // s.
            if (taps <= 0) {
                bool chained = realTime - _lastTapEnd <= MultiTapTime &&
                               glm::distance(e.Position, _lastTapPos) <= MultiTapDistance;
                taps = chained ? _lastTapCount + 1 : 1;
            }
            std::erase_if(_touches, [&](const Touch& t) { return t.FingerId == e.FingerId; });
            _touches.push_back({e.FingerId, e.Position, TouchPhase::Began, taps, e.FromKey});
            touchedThisFrame.push_back(e.FingerId);
            break;
        }
        case EventKind::Move:
            if (Touch* t = find(e.FingerId)) {
                t->Position = e.Position;
                // A touch that began this frame keeps Began although its position moves on.
                if (t->Phase == TouchPhase::Stationary) t->Phase = TouchPhase::Moved;
            }
            break;
        case EventKind::Up:
        case EventKind::Cancel:
            if (Touch* t = find(e.FingerId)) {
                // For a down and up pushed together, this frame shows Began and the up is put off;
                // the next shows Ended, and the one after drops the touch.
                if (seen(e.FingerId)) {
                    later.push_back(e);
                    break;
                } // it began this frame: end it next frame
                t->Phase = e.Kind == EventKind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
                // A cancelled touch keeps its last position and is not remembered as a tap, so it
                // cannot start or extend a multi-tap.
                if (e.Kind == EventKind::Up) {
                    t->Position = e.Position;
                    _lastTapEnd = realTime;
                    _lastTapPos = e.Position;
                    _lastTapCount = t->TapCount;
                }
                touchedThisFrame.push_back(e.FingerId);
            }
            break;
        case EventKind::KeyDown:
            if (_consumed[size_t(e.K)]) break; // still held since a screen took it
            // Every press erases, even a second one whose release waits for the next frame.
            if (e.K == Key::Backspace) _text += '\b';
            // A repeated KeyDown of a key already held is not a new press.
            if (!_held[size_t(e.K)]) _down[size_t(e.K)] = true;
            _held[size_t(e.K)] = true;
            break;
        case EventKind::KeyUp:
            if (_down[size_t(e.K)]) {
                later.push_back(e);
                break;
            } // pressed this frame: held for it
            _held[size_t(e.K)] = false;
            _consumed[size_t(e.K)] = false;
            break;
        case EventKind::Text: _text += e.Text; break;
        case EventKind::ReleaseAll:
            _held.fill(false);
            _consumed.fill(false);
            // The touches stay listed as Canceled for this frame, and the next BeginFrame removes
            // them.
            for (Touch& t : _touches) t.Phase = TouchPhase::Canceled;
            break;
        case EventKind::Count: break;
        }
    }
    // The deferred events become the head of the queue, ahead of later pushes; their count lets
    // FrameEvents and DiscardQueued tell the two apart.
    _queue = std::move(later);
    _deferred = _queue.size();
}

} // namespace bw
