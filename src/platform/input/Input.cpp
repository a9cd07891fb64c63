#include "platform/input/Input.h"

#include <algorithm>

namespace bw {

void Input::PushTouchDown(int fingerId, Vec2 position, int tapCount) {
    _queue.push_back({EventKind::Down, fingerId, position, tapCount});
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
void Input::ReleaseAll() { _queue.push_back({EventKind::ReleaseAll}); }

std::string Input::TakeText() {
    std::string text;
    text.swap(_text);
    return text;
}

void Input::ConsumeKey(Key key) {
    if (!_held[size_t(key)]) return;
    _held[size_t(key)] = false;
    _down[size_t(key)] = false;
    _consumed[size_t(key)] = true;
}

void Input::ConsumeTouches() { _touchesConsumed = true; }

void Input::BeginFrame(double realTime) {
    // Touches that ended last frame are gone; the rest become stationary.
    std::erase_if(_touches, [](const Touch& t) { return t.Phase == TouchPhase::Ended || t.Phase == TouchPhase::Canceled; });
    for (Touch& t : _touches) t.Phase = TouchPhase::Stationary;
    _down.fill(false);
    _text.clear();
    _touchesConsumed = false;

    auto find = [this](int id) -> Touch* {
        for (Touch& t : _touches)
            if (t.FingerId == id) return &t;
        return nullptr;
    };

    // Apply queued events in order; an event for a finger that already changed
    // phase this frame in a way the frame must show (began, ended) waits for the next frame.
    std::deque<Event> later;
    std::vector<int> touchedThisFrame;
    auto seen = [&](int id) { return std::find(touchedThisFrame.begin(), touchedThisFrame.end(), id) != touchedThisFrame.end(); };
    while (!_queue.empty()) {
        Event e = _queue.front();
        _queue.pop_front();
        if (!later.empty() && e.Kind != EventKind::KeyDown && e.Kind != EventKind::KeyUp && e.Kind != EventKind::Text) {
            later.push_back(e); // keep the order of touch events behind a deferred one
            continue;
        }
        switch (e.Kind) {
        case EventKind::Down: {
            if (seen(e.FingerId)) { later.push_back(e); break; }
            if (Touch* old = find(e.FingerId)) old->Phase = TouchPhase::Ended; // lost its up
            int taps = e.TapCount;
            if (taps <= 0) {
                bool chained = realTime - _lastTapEnd <= MultiTapTime && glm::distance(e.Position, _lastTapPos) <= MultiTapDistance;
                taps = chained ? _lastTapCount + 1 : 1;
            }
            std::erase_if(_touches, [&](const Touch& t) { return t.FingerId == e.FingerId; });
            _touches.push_back({e.FingerId, e.Position, TouchPhase::Began, taps});
            touchedThisFrame.push_back(e.FingerId);
            break;
        }
        case EventKind::Move:
            if (Touch* t = find(e.FingerId)) {
                t->Position = e.Position;
                if (t->Phase == TouchPhase::Stationary) t->Phase = TouchPhase::Moved;
            }
            break;
        case EventKind::Up:
        case EventKind::Cancel:
            if (Touch* t = find(e.FingerId)) {
                if (seen(e.FingerId)) { later.push_back(e); break; } // it began this frame: end it next frame
                t->Phase = e.Kind == EventKind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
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
            if (!_held[size_t(e.K)]) _down[size_t(e.K)] = true;
            _held[size_t(e.K)] = true;
            break;
        case EventKind::KeyUp:
            if (_down[size_t(e.K)]) { later.push_back(e); break; } // pressed this frame: held for it
            _held[size_t(e.K)] = false;
            _consumed[size_t(e.K)] = false;
            break;
        case EventKind::Text:
            _text += e.Text;
            break;
        case EventKind::ReleaseAll:
            _held.fill(false);
            _consumed.fill(false);
            for (Touch& t : _touches) t.Phase = TouchPhase::Canceled;
            break;
        }
    }
    _queue = std::move(later);
}

} // namespace bw
