/*
 * Moves a keyboard focus among the buttons of one screen canvas. Each pass gathers the candidates
 * from the laid-out tree, brings the remembered canvas and button into line with them, and then
 * acts on the keys or the scan timer. Settle stops before that last step, and AppendRing reads the
 * state that either of them left. The order matters: the keys must act on a button that is in the
 * current list, not on one remembered from an earlier screen.
 */
#include "platform/ui/UiFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiDraw.h"
#include "platform/ui/UiMesh.h"
#include "platform/ui/UiTree.h"

namespace bw {
namespace {

// Holds plain pointers borrowed from the tree and its objects, so a list of these serves one pass
// and is then thrown away; what lasts between frames is kept in Refs.
struct Candidate {
    Button* Target = nullptr;
    const UiElement* Element = nullptr;
    Vec2 Centre{0.0f}; // canvas units
};

// Shared by Scope and AppendRing, so a button that stops being a candidate loses its ring too,
// even before the next Update.
bool Focusable(const GameObject& obj) {
    auto* b = obj.GetComponent<Button>();
    return b && b->Focusable && b->Interactable && b->IsActive();
}

// The focusable buttons of the topmost screen canvas that has any, and its index in the tree.
std::vector<Candidate> Scope(const UiTree& tree, int& canvasIndex) {
    const auto& canvases = tree.Canvases();
    // Walks from the last canvas to the first. A canvas without a focusable button is passed over,
    // so the focus can land on one drawn beneath it.
    for (int i = int(canvases.size()) - 1; i >= 0; --i) {
        const UiCanvasSnapshot& c = canvases[size_t(i)];
        if (c.Root->RenderMode != CanvasRenderMode::Screen) continue;
        std::vector<Candidate> out;
        for (const UiElement& e : c.Elements) {
            if (!Focusable(*e.Object)) continue;
            const UiRect r = Bounds(e.Place.ToCanvas, e.Place.Rect);
            out.push_back({e.Object->GetComponent<Button>(), &e, (r.Min + r.Max) * 0.5f});
        }
        if (!out.empty()) {
            canvasIndex = i;
            return out;
        }
    }
    // The index is meaningless with an empty list, so callers test the list before they use it.
    canvasIndex = -1;
    return {};
}

// The nearest candidate in direction dir from `from` (canvas units, y up), or null.
Button* Nearest(const std::vector<Candidate>& all, const Candidate& from, Vec2 dir) {
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Candidate& c : all) {
        if (c.Target == from.Target) continue;
        const Vec2 d = c.Centre - from.Centre;
        const float along = glm::dot(d, dir);
        // Drops buttons that lie behind, or ahead by no more than one unit, so a tiny misalignment
        // within a row does not count as up or down.
        if (along <= 1.0f) continue;
        // The size of the 2D cross product; as dir has length one, this is the distance sideways
        // from the line of travel.
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        // Sideways distance counts double: a button 100 ahead and 60 aside scores 220 and loses to
        // one 200 straight ahead, which scores 200.
        const float score = along + 2.0f * across;
        // The strict comparison lets the earlier button in the list win a tie.
        if (score < bestScore) {
            bestScore = score;
            best = c.Target;
        }
    }
    return best;
}

} // namespace

Button* UiFocus::Focused() const { return _focused.Get(); }

bool UiFocus::KeysDown(const Input& in) {
    for (Key k : {Key::Return, Key::Space, Key::Tab, Key::Up, Key::Down, Key::Left, Key::Right})
        if (in.GetKeyDown(k)) return true;
    return false;
}

namespace {

// Keeps focus on a candidate of the current scope: its default when the scope is
// new, the focus left it, or the player has not moved it yet (a button shown at
// the screen's start, such as CONTINUE, takes the focus it is meant to have).
std::vector<Candidate>::iterator Follow(std::vector<Candidate>& all, Canvas* scope, Ref<Canvas>& held,
                                        Ref<Button>& focused, bool& moved) {
    auto current = std::find_if(all.begin(), all.end(), [&](const Candidate& c) { return c.Target == focused.Get(); });
    // Needs a list that is not empty, since the result is dereferenced. While moved is false the
    // default is chosen again on each pass, so a DefaultFocus button that appears late still takes
    // the focus.
    if (scope != held.Get() || current == all.end() || !moved) {
        // Must run before held is overwritten below, because it compares the new scope with the
        // old one.
        if (scope != held.Get() || current == all.end()) moved = false;
        held = scope;
        auto preferred =
            std::find_if(all.begin(), all.end(), [](const Candidate& c) { return c.Target->DefaultFocus; });
        current = preferred != all.end() ? preferred : all.begin();
        focused = current->Target;
    }
    return current;
}

} // namespace

int UiFocus::Settle(const UiTree& tree) {
    int canvasIndex = -1;
    std::vector<Candidate> all = Scope(tree, canvasIndex);
    if (all.empty()) {
        // _moved can keep its old value here: with _scope null, the next canvas found counts as
        // new and Follow clears it.
        _focused = nullptr;
        _scope = nullptr;
        return 0;
    }
    Follow(all, tree.Canvases()[size_t(canvasIndex)].Root, _scope, _focused, _moved);
    return int(all.size());
}

void UiFocus::Update(Engine& engine, const UiTree& tree, const ClickFn& click) {
    int canvasIndex = -1;
    std::vector<Candidate> all = Scope(tree, canvasIndex);
    if (all.empty()) {
        _focused = nullptr;
        _scope = nullptr;
        return;
    }
    Canvas* scope = tree.Canvases()[size_t(canvasIndex)].Root;
    // This and newScreen are read before Follow, which overwrites both _focused and _scope.
    const Button* before = _focused.Get();
    const bool newScreen = scope != _scope.Get();
    auto current = Follow(all, scope, _scope, _focused, _moved);
    // Scanning (one-switch play): each new screen, and each focus that
    // jumped, gets a whole interval before the focus moves on.
    if (newScreen || current->Target != before) _scanClock = 0.0f;

    const Input& input = engine.GetInput();
    Button* focused = current->Target;
    // A press ends the pass, so a direction key in the same frame is ignored. The click may also
    // change the screen, and the candidates gathered above are not used after it.
    if (input.GetKeyDown(Key::Return) || input.GetKeyDown(Key::Space)) {
        _scanClock = 0.0f;
        engine.Guard(*focused, "Button click", [focused, &click] {
            if (click) click(*focused);
            else focused->Click();
        });
        return;
    }
    const float interval = engine.GetAccessibility().ScanInterval;
    // An arrow or Tab skips this branch, so those keys still steer while scanning is on, and the
    // clock restarts below.
    if (interval > 0.0f && !KeysDown(input)) {
        _scanClock += engine.GetTime().UnscaledDeltaTime;
        if (_scanClock >= interval) {
            // Set to zero instead of subtracting the interval, so one long frame moves the focus a
            // single step: with an interval of 1.5, a frame of 4 seconds still advances by one
            // button.
            _scanClock = 0.0f;
            _focused = std::next(current) == all.end() ? all.front().Target : std::next(current)->Target;
            // Without this, Follow would put the focus back on the default button in the next
            // pass.
            _moved = true;
        }
        return;
    }
    _scanClock = 0.0f;
    // A bound step uses up the key, even when another button lies to that side.
    if (input.GetKeyDown(Key::Left) && !focused->OnLeft.Empty()) {
        engine.Guard(*focused, "Button step", [focused] { focused->OnLeft.Invoke(); });
        return;
    }
    if (input.GetKeyDown(Key::Right) && !focused->OnRight.Empty()) {
        engine.Guard(*focused, "Button step", [focused] { focused->OnRight.Invoke(); });
        return;
    }
    Button* next = nullptr;
    if (input.GetKeyDown(Key::Tab))
        next = std::next(current) == all.end() ? all.front().Target : std::next(current)->Target;
    else if (input.GetKeyDown(Key::Up)) next = Nearest(all, *current, {0.0f, 1.0f});
    else if (input.GetKeyDown(Key::Down)) next = Nearest(all, *current, {0.0f, -1.0f});
    else if (input.GetKeyDown(Key::Left)) next = Nearest(all, *current, {-1.0f, 0.0f});
    else if (input.GetKeyDown(Key::Right)) next = Nearest(all, *current, {1.0f, 0.0f});
    // Null means that no button lies that way; the focus then stays, and _moved is left as it was.
    if (next) {
        _focused = next;
        _moved = true;
    }
}

void UiFocus::AppendRing(const UiTree& tree, std::vector<UiMesh>& meshes) const {
    const Button* focused = _focused.Get();
    if (!focused || !Focusable(*focused->GetGameObject())) return;
    const auto& canvases = tree.Canvases();
    // Mesh i belongs to canvas i, so the loop ends with the shorter of the two lists.
    for (size_t i = 0; i < canvases.size() && i < meshes.size(); ++i) {
        if (canvases[i].Root != _scope.Get()) continue;
        for (const UiElement& e : canvases[i].Elements) {
            if (e.Object != focused->GetGameObject()) continue;
            // Four bars around the button, in its own units (so a scaled button gets a scaled ring).
            const UiRect r = e.Place.Rect;
            const float g = RingGap, w = RingWidth;
            const Vec4 color = UiLinear(Color(0.96f, 0.77f, 0.26f, 1.0f));
            // The top and bottom bars include the corners and the side bars fill the height
            // between them, so none overlap. For a button from x 0 to 100, the top bar runs from
            // -18 to 118 and the left bar from -18 to -10.
            const UiRect bars[4] = {{{r.Min.x - g - w, r.Max.y + g}, {r.Max.x + g + w, r.Max.y + g + w}},
                                    {{r.Min.x - g - w, r.Min.y - g - w}, {r.Max.x + g + w, r.Min.y - g}},
                                    {{r.Min.x - g - w, r.Min.y - g}, {r.Min.x - g, r.Max.y + g}},
                                    {{r.Max.x + g, r.Min.y - g}, {r.Max.x + g + w, r.Max.y + g}}};
            for (const UiRect& bar : bars) meshes[i].AddRect(e.Place.ToCanvas, bar, color, w * 0.5f);
            return;
        }
    }
}

} // namespace bw
