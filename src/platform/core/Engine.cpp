/*
 * Drives the whole game from one frame loop: input, clock, physics, component start and update,
 * systems, scene loads and unloads, then destruction and presentation. Requests made by callbacks
 * go into queues: LoadScene and UnloadScene fill _sceneOps for step 7, and Destroy fills
 * _destroyQueue or _delayedDestroy for step 8. Walks that run callbacks hold Ref handles rather
 * than raw pointers, since a callback may free what comes next. A scene's _loaded flag gates
 * lookups, walks and component creation, so it is set once the roots are in place and cleared
 * before they are torn down. A single-mode load empties the world and begins a new simulation with
 * its own seed, or with the planned one for a replay.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/core/PhysicsSettings.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneLoader.h"

namespace bw {
namespace {
// Set by the constructor and cleared at the very end of the destructor; Get() and Exists() read
// nothing else.
Engine* g_current = nullptr;
} // namespace

// The def is moved into _def first, so the later members must read _def and not the emptied
// parameter. _seeds starts from a seed altered by the XOR, which keeps its sequence apart from the
// one _random draws from the same number.
Engine::Engine(EngineDef def, std::unique_ptr<Backend> backend)
    : _def(std::move(def)), _backend(std::move(backend)), _random(_def.Seed), _seeds(_def.Seed ^ 0x5eed5eed5eed5eedULL),
      _assets(_def.AssetsRoot) {
    // Checked in every build: a second engine would silently take over Get()
    // from the first, and the first's systems would reach the wrong one.
    if (g_current) {
        std::fputs("bw::Engine: only one Engine may exist at a time: destroy the previous one first\n", stderr);
        std::abort();
    }
    assert(_backend && "an Engine needs a backend (HeadlessBackend for tests)");
    g_current = this;
    // A failure here does not throw: ReportFatal sets _quit, so Run() returns without a single
    // frame and Fatal() tells why.
    LoadPhysicsLayers();
}

Engine::~Engine() {
    // Scenes go first (their components may still reach systems), last loaded first.
    while (!_scenes.empty()) {
        Scene* s = _scenes.back().get();
        UnloadNow(s);
    }
    // Every system gets OnShutdown while all systems and services still exist, so one may use
    // another here; they are freed only afterwards.
    ForEachSystem([&](System& s) { s.OnShutdown(*this); });
    _assets.Clear();
    _systems.clear();
    _services.clear();
    // Cleared last, so that Engine::Get() still works in the destructors of the systems and
    // services freed above.
    g_current = nullptr;
}

Engine& Engine::Get() {
    assert(g_current && "Engine::Get(): no engine exists; create one first (tests: use the headless fixture)");
    return *g_current;
}

bool Engine::Exists() { return g_current != nullptr; }

// Keeps the first error for Fatal(), as later ones are often its consequences; those are only
// logged. Run() tests _quit between frames, so the current frame still runs on unless a step
// checks for itself.
void Engine::ReportFatal(const Error& error) {
    if (_fatal.Code == ErrorCode::None) _fatal = error;
    Log::Error(error.Message);
    _quit = true;
}

// Only OnCreate and OnStart failures are fatal. For an object Door in scene main, a throwing
// OnStart reports "scenes/main.json: OnStart of Door failed: " and the reason; the same fault in
// OnUpdate is logged without the file.
void Engine::GuardFailed(Component& c, const char* callback, const std::string& reason) {
    GameObject* owner = c.GetGameObject();
    std::string message = std::string(callback) + " of " + (owner ? owner->Name : "?") + " failed: " + reason;
    const std::string_view name(callback);
    if (name != "OnCreate" && name != "OnStart") {
        Log::Error(message);
        return;
    }
    Scene* scene = owner ? owner->GetScene() : nullptr;
    const std::string file = scene ? "scenes/" + scene->Name() + ".json" : std::string("a copied template");
    ReportFatal(MakeError(ErrorCode::InvalidValue, file + ": " + message));
}

// Each early return leaves _layers at its initial single "Default" entry. A file that exists but
// has no usable layer list is fatal, while a missing file is not.
void Engine::LoadPhysicsLayers() {
    Result<std::optional<PhysicsSettings>> settings = LoadPhysicsSettings(_assets);
    if (!settings) {
        ReportFatal(settings.GetError());
        return;
    }
    if (!settings.Value()) return; // no settings file: the one "Default" layer
    if (!settings.Value()->Layers) {
        ReportFatal(MakeError(ErrorCode::WrongType, "physics.json: /layers: expected an array of layer names"));
        return;
    }
    _layers = std::move(*settings.Value()->Layers);
}

// With duplicate names the lowest index wins; an unknown name gives -1, which callers must test
// before using it as an index.
int Engine::LayerIndex(std::string_view name) const {
    for (size_t i = 0; i < _layers.size(); ++i)
        if (_layers[i] == name) return int(i);
    return -1;
}

// Frame

void Engine::Run(int frames) {
    int n = 0;
    // _quit is tested before each frame and never reset here, so an engine that has already been
    // asked to quit runs none.
    while (!_quit && (frames <= 0 || n < frames)) {
        Frame();
        ++n;
    }
}

void Engine::Frame() {
    // Counts paused frames as well, unlike _time.FrameCount. BeginSimulation sets it to 0 in step
    // 7, so the frame after that one is number 1.
    ++_simulationFrame;
    // 1. Input
    _backend->PollEvents(*this);
    double real = _backend->FrameDelta();
    const bool focused = _backend->Focused();
    _paused = !focused || _userPaused;
    _lastRealDelta = real;
    _lastFocused = focused;
    if (_paused) {
        if (!focused) _input.ReleaseAll();
        _input.BeginFrame(_time.RealClock);
        // Only the player's own pause ends on a press, and only with focus. _paused was worked out
        // above, so the resuming frame still just renders and the simulation moves again in the
        // next one.
        if (focused && _userPaused) {
            bool tapped = false;
            for (int i = 0; i < _input.TouchCount(); ++i)
                tapped = tapped || _input.GetTouch(i).Phase == TouchPhase::Began;
            if (tapped || _input.GetKeyDown(_resumeKey)) {
                // The press that resumes is not also a throw or a second pause.
                _userPaused = false;
                _input.ConsumeKey(_resumeKey);
                _input.ConsumeTouches();
            }
        }
        ForEachSystem([&](System& s) { s.OnRender(*this); });
        _backend->Present(*this);
        // A target rate of zero or less falls back to 30 here; running frames hand the value to
        // the backend as it is.
        _backend->WaitForFrame(_time.TargetFrameRate > 0 ? _time.TargetFrameRate : 30);
        // Steps 7 and 8 are skipped too, so queued loads, unloads and destructions wait until the
        // pause ends.
        return;
    }
    // Step 2 has not moved RealClock yet, so the frame's own delta is added to give input the time
    // of this frame.
    _input.BeginFrame(_time.RealClock + real);
    ForEachSystem([&](System& s) { s.OnInput(*this); });

    // 2. Clock
    _time.UnscaledDeltaTime = float(std::min(real, 0.1));
    // The real delta is capped at 0.1 s so that a long stall cannot make one huge step. A 0.25 s
    // frame at TimeScale 0.5 gives UnscaledDeltaTime 0.1 and DeltaTime 0.05; both clocks advance
    // by these capped values.
    _time.DeltaTime = _time.UnscaledDeltaTime * _time.TimeScale;
    _time.GameClock += double(_time.DeltaTime);
    _time.RealClock += double(_time.UnscaledDeltaTime);
    _time.FrameCount += 1;
    ForEachSystem([&](System& s) { s.OnClock(*this); });

    // 3. Physics
    ForEachSystem([&](System& s) { s.OnPhysics(*this, _time.DeltaTime); });

    // 4. Start, then update
    StepUpdate();

    // 5. Scheduler, then service completions
    ForEachSystem([&](System& s) { s.OnSchedule(*this); });
    // A separate pass, so every system has finished OnSchedule before the first OnPump runs.
    ForEachSystem([&](System& s) { s.OnPump(*this); });

    // 6. Tweens, animators
    ForEachSystem([&](System& s) { s.OnTween(*this, _time.DeltaTime, _time.UnscaledDeltaTime); });
    ForEachSystem([&](System& s) { s.OnAnimate(*this, _time.DeltaTime); });

    // 7. Scene operations
    StepSceneOps();

    // 8. Deferred destruction
    StepDestruction();

    // 9. Render, present, wait
    ForEachSystem([&](System& s) { s.OnRender(*this); });
    // HoldPicture(2) called earlier in this frame skips presenting now (2 to 1) and in the next
    // frame (1 to 0); the one after is shown. The wait below still runs, so a held picture does
    // not change the pacing.
    if (_holdFrames > 0) --_holdFrames;
    else if (SceneCount() > 0 || _sceneOps.empty()) _backend->Present(*this);
    // else: the first scene is still preparing; there is nothing to show yet
    _backend->WaitForFrame(_time.TargetFrameRate);
}

// Lists components of active objects only, parents before children, which fixes the order in which
// OnStart and OnUpdate run.
std::vector<Ref<Component>> Engine::SnapshotComponents() const {
    std::vector<Ref<Component>> out;
    out.reserve(1024);
    ForEachObject([&](GameObject& o) {
        for (int i = 0; i < o.ComponentCount(); ++i) out.emplace_back(o.GetComponentAt(i));
    });
    return out;
}

void Engine::StepUpdate() {
    // A snapshot of handles: callbacks may create, destroy and re-parent freely;
    // what they create starts next frame, what they destroy reads as empty here.
    std::vector<Ref<Component>> comps = SnapshotComponents();
    for (const Ref<Component>& r : comps) {
        Component* c = r.Get();
        // A component passed over because its object is inactive keeps _started false and gets its
        // OnStart in a later frame.
        if (!c || c->_started || !c->_created || c->_destroyQueued || !c->IsActive()) continue;
        // Set before the call, so an OnStart that throws is not run again.
        c->_started = true;
        Guard(*c, "OnStart", [c] { c->OnStart(); });
    }
    // A second pass over the same snapshot: every OnStart of the frame comes before the first
    // OnUpdate. The state is tested again because those callbacks may have hidden or destroyed
    // components.
    for (const Ref<Component>& r : comps) {
        Component* c = r.Get();
        if (!c || !c->_started || c->_destroyQueued || !c->IsActive()) continue;
        Guard(*c, "OnUpdate", [c] { c->OnUpdate(); });
    }
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn, bool activeOnly) const {
    // With activeOnly, an inactive object cuts off its whole subtree. An object's children are
    // read after fn returns, so fn must not free the object it is given, nor load or unload scenes
    // while _scenes is being iterated.
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (activeOnly && !o._activeSelf) return;
        fn(o);
        for (size_t i = 0; i < o._children.size(); ++i) walk(*o._children[i]);
    };
    for (auto& s : _scenes) {
        if (!s->IsLoaded()) continue;
        for (size_t i = 0; i < s->_roots.size(); ++i) walk(*s->_roots[i]);
    }
}

size_t Engine::LiveObjectCount() const {
    size_t n = 0;
    // Passing false includes hidden objects; those queued for destruction also count until step 8
    // frees them.
    ForEachObject([&](GameObject&) { ++n; }, false);
    return n;
}

// Lifecycle

void Engine::RunCreate(Component& c) {
    if (c._created) return;
    // Set before the callback, so an OnCreate that leads back here, for example by creating
    // components on its own object again, does not run twice.
    c._created = true;
    Guard(c, "OnCreate", [&c] { c.OnCreate(); });
}

std::vector<GameObject*> Engine::ActiveSubtree(GameObject& root) {
    std::vector<GameObject*> out;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        out.push_back(&o);
        for (auto& ch : o._children)
            if (ch->_activeSelf) walk(*ch);
    };
    walk(root);
    return out;
}

void Engine::CreateComponents(GameObject& root) {
    // Objects that are hidden or outside a loaded scene are left for later: NotifyActivation or
    // LoadSceneNow calls this again once they qualify, and RunCreate skips components already
    // created.
    if (!root.ActiveInHierarchy() || !root.InLoadedScene()) return;
    // Handles: a create callback may destroy or re-parent what follows.
    std::vector<Ref<GameObject>> objects;
    for (GameObject* o : ActiveSubtree(root)) objects.emplace_back(o);
    for (const Ref<GameObject>& ro : objects) {
        GameObject* o = ro.Get();
        if (!o || !o->ActiveInHierarchy() || !o->InLoadedScene()) continue;
        // Handles again, as a create callback may add or remove components on this object and
        // change the list being walked.
        std::vector<Ref<Component>> comps;
        for (auto& c : o->_components) comps.emplace_back(c.get());
        for (const Ref<Component>& rc : comps)
            if (Component* c = rc.Get(); c && !c->_destroyQueued) RunCreate(*c);
    }
}

// The caller must read wasActive before it changes anything. Showing a child of a hidden parent
// leaves both states false, so nothing is called.
void Engine::NotifyActivation(GameObject& root, bool wasActive) {
    bool nowActive = root.ActiveInHierarchy() && root.InLoadedScene();
    if (nowActive == wasActive) return;
    // Creation comes first, so a component shown for the first time gets OnCreate and then
    // OnActiveChanged(true). The list below is gathered afterwards and includes components added
    // by those callbacks.
    if (nowActive) CreateComponents(root);
    // The root itself flipped (it may be the object just hidden); below it, an
    // object hidden on its own did not change and hears nothing.
    std::vector<Ref<Component>> comps;
    for (GameObject* o : ActiveSubtree(root))
        for (auto& c : o->_components) comps.emplace_back(c.get());
    for (const Ref<Component>& rc : comps) {
        Component* c = rc.Get();
        if (!c || !c->_created) continue;
        Guard(*c, "OnActiveChanged", [c, nowActive] { c->OnActiveChanged(nowActive); });
    }
}

// Objects

GameObject* Engine::Find(std::string_view name) const {
    GameObject* found = nullptr;
    std::function<bool(GameObject&)> walk = [&](GameObject& o) -> bool {
        if (!o._activeSelf) return false;
        // An object queued for destruction is passed over, but its children are still searched.
        // With duplicate names the first in depth-first order wins, scenes taken in load order.
        if (o.Name == name && !o._destroyQueued) {
            found = &o;
            return true;
        }
        for (auto& ch : o._children)
            if (walk(*ch)) return true;
        return false;
    };
    for (auto& s : _scenes) {
        if (!s->IsLoaded()) continue;
        for (auto& r : s->_roots)
            if (walk(*r)) return found;
    }
    return nullptr;
}

std::vector<GameObject*> Engine::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    ForEachObject([&](GameObject& o) {
        if (o.Tag == tag && !o._destroyQueued) out.push_back(&o);
    });
    return out;
}

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(name);
    GameObject* raw = obj.get();
    if (parent) {
        obj->_parent = parent;
        obj->SetSceneRecursive(parent->_scene);
        parent->_children.push_back(std::move(obj));
    } else {
        Scene* scene = ActiveScene();
        assert(scene && "Engine::CreateObject: no scene is loaded to hold a root object");
        scene->AddRoot(std::move(obj));
    }
    // Must follow the attachment: CreateComponents does nothing for an object that is not yet in a
    // loaded scene.
    CreateComponents(*raw);
    return raw;
}

GameObject* Engine::Instantiate(const GameObject& source, GameObject* parent, bool active) {
    std::unique_ptr<GameObject> copy = CloneTree(source);
    GameObject* raw = copy.get();
    // The flag is set directly, before the copy is attached, so no activation change is reported
    // and CreateComponents below returns at once.
    if (!active) raw->_activeSelf = false;
    if (parent) {
        copy->_parent = parent;
        copy->SetSceneRecursive(parent->_scene);
        parent->_children.push_back(std::move(copy));
    } else {
        // A root has no parent to add its placement, so the source's world values become local
        // ones: a source at x 2 under a plain parent at x 10 gives a copy at x 12. Set before
        // creation, so OnCreate sees the final placement.
        Transform& t = raw->GetTransform();
        t.SetLocalPosition(source.GetTransform().Position());
        t.SetLocalRotation(source.GetTransform().Rotation());
        t.SetLocalScale(source.GetTransform().LossyScale());
        Scene* scene = ActiveScene();
        assert(scene && "Engine::Instantiate: no scene is loaded to hold the copy");
        scene->AddRoot(std::move(copy));
    }
    CreateComponents(*raw);
    return raw;
}

void Engine::Destroy(GameObject* obj, float delay) {
    if (!obj) return;
    if (delay > 0) {
        // Due is measured on GameClock, so it follows TimeScale and stands still while paused: a
        // delay of 1.5 at clock 10 falls due at 11.5. The object is not flagged until then and can
        // still be found.
        _delayedDestroy.push_back({obj, nullptr, _time.GameClock + double(delay)});
        return;
    }
    if (obj->_destroyQueued) return;
    // Makes a second call do nothing, and hides the object from Find and FindAllWithTag until step
    // 8.
    obj->_destroyQueued = true;
    _destroyQueue.push_back({obj, nullptr, 0});
}

void Engine::Destroy(Component* component, float delay) {
    if (!component) return;
    if (delay > 0) {
        _delayedDestroy.push_back({nullptr, component, _time.GameClock + double(delay)});
        return;
    }
    if (component->_destroyQueued) return;
    // From here StepUpdate and CreateComponents skip the component, though it stays attached until
    // step 8.
    component->_destroyQueued = true;
    _destroyQueue.push_back({nullptr, component, 0});
}

void Engine::DestroyTree(GameObject* obj) {
    // OnDestroy for the whole subtree first (children before parents), then free.
    std::vector<Ref<Component>> comps;
    // Visits children before adding the object's own components, which gives the children-first
    // order. Hidden objects are included, since their components may have been created earlier.
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        o._destroyQueued = true;
        for (auto& ch : o._children) collect(*ch);
        for (auto& c : o._components) comps.emplace_back(c.get());
    };
    collect(*obj);
    for (const Ref<Component>& rc : comps) {
        Component* c = rc.Get();
        if (!c || !c->_created) continue;
        // Cleared before the callback, so an OnDestroy that destroys the same component or tree
        // again cannot be run twice.
        c->_created = false;
        Guard(*c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    Ref<GameObject> ref(obj);
    if (GameObject* o = ref.Get()) {
        std::unique_ptr<GameObject> owned = o->DetachFromOwner();
        owned.reset();
    }
}

void Engine::DestroyImmediate(GameObject* obj) {
    if (obj) DestroyTree(obj);
}

void Engine::DestroyComponentNow(Component* c) {
    // Taken before OnDestroy, because that callback may free the component itself; the pointer is
    // read back from the handle before any further use.
    Ref<Component> ref(c);
    if (c->_created) {
        c->_created = false;
        Guard(*c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    c = ref.Get();
    if (!c) return;
    GameObject* owner = c->_owner;
    auto& list = owner->_components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Ownership is moved out before the erase, so the component's destructor runs when the
            // owner's list no longer holds it.
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
            return;
        }
}

void Engine::DestroyImmediate(Component* component) {
    if (component) DestroyComponentNow(component);
}

void Engine::StepDestruction() {
    for (size_t i = 0; i < _delayedDestroy.size();) {
        Pending& p = _delayedDestroy[i];
        if (p.Due <= _time.GameClock) {
            // Copied because the erase invalidates p. The index stays put, as the next entry
            // slides into this place, and Destroy without a delay only adds to _destroyQueue,
            // which is drained below.
            Pending due = p;
            _delayedDestroy.erase(_delayedDestroy.begin() + long(i));
            if (GameObject* o = due.Obj.Get()) Destroy(o);
            if (Component* c = due.Comp.Get()) Destroy(c);
        } else if (!p.Obj.Get() && !p.Comp.Get()) {
            // The target is already gone, so the entry is dropped without waiting for its time.
            _delayedDestroy.erase(_delayedDestroy.begin() + long(i));
        } else {
            ++i;
        }
    }
    // OnDestroy may queue more; run until the queue is empty.
    while (!_destroyQueue.empty()) {
        // The queue is moved out before walking it, as OnDestroy may push new entries. Handles of
        // objects that already went down with a parent in this batch read empty and are skipped.
        std::vector<Pending> batch = std::move(_destroyQueue);
        _destroyQueue.clear();
        for (Pending& p : batch) {
            if (GameObject* o = p.Obj.Get()) DestroyTree(o);
            if (Component* c = p.Comp.Get()) DestroyComponentNow(c);
        }
    }
}

// Scenes

int Engine::SceneCount() const {
    int n = 0;
    for (auto& s : _scenes) n += s->IsLoaded();
    return n;
}

Scene* Engine::GetSceneAt(int index) const {
    // The index counts loaded scenes only: with the middle one of three being unloaded, index 1
    // gives the third.
    int n = 0;
    for (auto& s : _scenes)
        if (s->IsLoaded() && n++ == index) return s.get();
    return nullptr;
}

Scene* Engine::GetSceneByName(std::string_view name) const {
    for (auto& s : _scenes)
        if (s->IsLoaded() && s->Name() == name) return s.get();
    return nullptr;
}

Scene* Engine::ActiveScene() const {
    // Falls back to the first loaded scene, so new root objects still have a home after the chosen
    // scene is unloaded.
    if (_activeScene && _activeScene->IsLoaded()) return _activeScene;
    for (auto& s : _scenes)
        if (s->IsLoaded()) return s.get();
    return nullptr;
}

void Engine::SetActiveScene(Scene* scene) {
    if (scene && scene->IsLoaded()) _activeScene = scene;
}

std::shared_ptr<AsyncOperation> Engine::LoadScene(const std::string& name, LoadMode mode,
                                                  std::function<void(const AsyncOperation&)> done) {
    auto op = std::make_shared<AsyncOperation>();
    op->SceneName = name;
    // Only queues the request. The AsyncOperation is shared with the caller, who can watch IsDone
    // or hold the load by clearing AllowSceneActivation.
    _sceneOps.push_back({true, name, mode, std::move(done), op, _time.FrameCount, nullptr, _completingLoad});
    return op;
}

std::vector<AsyncOperation> Engine::PendingLoads() const {
    std::vector<AsyncOperation> loads;
    for (const SceneOp& op : _sceneOps)
        if (op.Load) loads.push_back(*op.Op);
    return loads;
}

std::shared_ptr<AsyncOperation> Engine::UnloadScene(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    op->SceneName = name;
    // Chained stays false, so an unload asked for while a load completes waits for the next frame,
    // and so does everything queued behind it.
    _sceneOps.push_back({false, name, LoadMode::Additive, {}, op, _time.FrameCount, nullptr});
    return op;
}

Result<Scene*> Engine::LoadSceneNow(const std::string& name, LoadMode mode) {
    // Built before anything is unloaded, so a scene that fails to load leaves the current world as
    // it was.
    auto roots = BuildSceneObjects(_assets, "scenes/" + name + ".json");
    if (!roots) return roots.GetError();
    if (mode == LoadMode::Single) {
        while (!_scenes.empty()) UnloadNow(_scenes.back().get());
        // Runs once the old world is gone and before any create callback, so random draws made in
        // OnCreate come from the new seed.
        BeginSimulation(name);
    }
    auto scene = std::make_unique<Scene>(name, _nextSceneHandle++);
    Scene* raw = scene.get();
    _scenes.push_back(std::move(scene));
    for (auto& r : roots.Value()) raw->AddRoot(std::move(r));
    // Turned on only after all roots are added; CreateComponents ignores objects of a scene that
    // is not loaded.
    raw->_loaded = true;
    if (!_activeScene || mode == LoadMode::Single || !_activeScene->IsLoaded()) _activeScene = raw;
    // Create callbacks once every object of the scene exists.
    for (GameObject* r : raw->GetRootObjects()) {
        Ref<GameObject> ref(r);
        if (ref.Get()) CreateComponents(*r);
    }
    return raw;
}

void Engine::BeginSimulation(const std::string& scene) {
    // A planned start is used once. Its clocks replace the running ones, whereas the other branch
    // records the clocks as they stand and lets them run on.
    if (_plannedStart) {
        _simulation = *_plannedStart;
        _plannedStart.reset();
        _sceneOpFrames = std::move(_plannedSceneOps);
        // Moving from an optional leaves it engaged, so it is reset explicitly; otherwise a later
        // planned start could see stale contents.
        _plannedSceneOps.reset();
        _time.GameClock = _simulation.GameClock;
        _time.RealClock = _simulation.RealClock;
        _time.FrameCount = _simulation.FrameCount;
        _time.TimeScale = _simulation.TimeScale;
        _time.FixedDeltaTime = _simulation.FixedDeltaTime;
        _time.TargetFrameRate = _simulation.TargetFrameRate;
        ForEachSystem([&](System& s) { s.OnSimulationClocks(*this, _simulation, true); });
    } else {
        // The seed comes from _seeds and not _random, so however many numbers the game draws, the
        // next simulation's seed is unaffected.
        _simulation = SimulationStart{.Seed = _seeds.Next(),
                                      .GameClock = _time.GameClock,
                                      .RealClock = _time.RealClock,
                                      .FrameCount = _time.FrameCount,
                                      .TimeScale = _time.TimeScale,
                                      .FixedDeltaTime = _time.FixedDeltaTime,
                                      .TargetFrameRate = _time.TargetFrameRate,
                                      .GameSegment = _time.GameClock,
                                      .RealSegment = _time.RealClock};
        ForEachSystem([&](System& s) { s.OnSimulationClocks(*this, _simulation, false); });
        _sceneOpFrames.reset();
    }
    _simulationFrame = 0;
    _sceneOpsDone = 0;
    _random.Seed(_simulation.Seed);
    _input.ForgetTaps();
    ForEachSystem([&](System& s) { s.OnSimulationStart(*this, scene); });
}

void Engine::CompleteLoad(SceneOp& op) {
    // Stays true through the create callbacks and Done, so loads they ask for are marked Chained
    // and can be taken up in this same step.
    _completingLoad = true;
    auto loaded = LoadSceneNow(op.Name, op.Mode);
    // Set on failure as well, so a poller must also look at Failed; Done is not called for a
    // failed load.
    op.Op->IsDone = true;
    if (!loaded) {
        _completingLoad = false;
        op.Op->Failed = true;
        ReportFatal(loaded.GetError());
        return;
    }
    if (op.Done) RunGuarded("completion of loading " + op.Name, [&] { op.Done(*op.Op); });
    _completingLoad = false;
}

void Engine::UnloadNow(Scene* scene) {
    // Cleared first, so system hooks and OnDestroy callbacks no longer find this scene's objects
    // or get it from ActiveScene().
    scene->_loaded = false;
    ForEachSystem([&](System& s) { s.OnSceneUnloading(*this, *scene); });
    // The last root is read afresh each time, because OnDestroy callbacks may change the list.
    while (!scene->_roots.empty()) {
        GameObject* r = scene->_roots.back().get();
        DestroyTree(r);
    }
    if (_activeScene == scene) _activeScene = nullptr;
    for (auto it = _scenes.begin(); it != _scenes.end(); ++it)
        if (it->get() == scene) {
            _scenes.erase(it);
            break;
        }
}

namespace {
// A steady clock, unaffected by changes to the system time; only differences between two readings
// are used.
double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
} // namespace

bool Engine::PrepareLoad(SceneOp& op, bool budgeted, double started) {
    AsyncOperation& a = *op.Op;
    if (!op.Preload) {
        const std::string file = "scenes/" + op.Name + ".json";
        // Preload stays empty on this path, so the check repeats each frame while the load is held
        // for activation.
        if (_readAhead.count(file)) {
            a.IsReady = true;
            a.Progress = 1.0f;
            return a.AllowSceneActivation;
        }
        op.Preload = std::make_shared<ScenePreload>(_assets, file, [this](const std::shared_ptr<Asset>& a) {
            ForEachSystem([&](System& s) { s.OnAssetPreloaded(*this, *a); });
        });
    }
    // At least one piece a frame, so a load always moves on.
    while (!op.Preload->Done()) {
        op.Preload->Step();
        // Time counts from started, which StepSceneOps shares between loads, so several small
        // loads together spend one budget. Without a budget the loop reads everything now.
        if (budgeted && Seconds() - started >= _def.SceneLoadBudget) break;
    }
    if (op.Preload->Done()) _readAhead.insert(op.Preload->Scenes().begin(), op.Preload->Scenes().end());
    // Progress keeps its highest value: 6 of 10 pieces shows 0.6, and if the known work then grows
    // to 20 with 7 finished, 0.35 is ignored. At least 1 is used as the divisor, as nothing may be
    // known yet.
    a.IsReady = op.Preload->Done();
    // The known work grows as files are read: the share shown never goes back.
    a.Progress = a.IsReady ? 1.0f
                           : std::max(a.Progress,
                                      float(op.Preload->Finished()) / float(std::max<size_t>(op.Preload->Known(), 1)));
    return a.IsReady && a.AllowSceneActivation;
}

void Engine::StepSceneOps() {
    // Operations complete in request order; those requested during this step
    // wait a frame, but for loads asked for by a load's completion (chained), and
    // every operation waits behind a load that is still preparing or held. In a
    // window, preparing and completing stop for the frame once the budget is
    // spent; a chained load then gets one budget of its own, so a scene and the
    // one it loads as it comes up, read ahead together, arrive in one frame. A
    // replay's operations complete in the frames they completed in when it was
    // recorded, so how long loading takes here never moves the simulation.
    double started = Seconds();
    bool chainBudgetUsed = false;
    // With nothing on screen yet (the first scene) there is nothing to keep smooth.
    const bool budgeted = _backend->HasWindow() && _def.SceneLoadBudget > 0 && SceneCount() > 0;
    // A load asked for in step 4 while FrameCount is 40 is first taken up when it is 41; a chained
    // one need not wait.
    while (!_sceneOps.empty() && (_sceneOps.front().RequestFrame < _time.FrameCount || _sceneOps.front().Chained)) {
        SceneOp& front = _sceneOps.front();
        // Read again for each operation, as a single-mode load completed in this loop may start or
        // end a replay.
        const bool replayed = _sceneOpFrames.has_value();
        if (replayed) {
            // With recorded frames 12 and 30 and one operation done, the next waits until
            // _simulationFrame reaches 30. Once the list is used up, nothing more is due in this
            // simulation.
            const bool due =
                _sceneOpsDone < _sceneOpFrames->size() && int64_t((*_sceneOpFrames)[_sceneOpsDone]) <= _simulationFrame;
            if (!due) {
                // Ready early (a load held for activation may be waiting on that), completed on time.
                if (front.Load) PrepareLoad(front, false, started);
                return;
            }
        } else if (front.Load && _def.SlowLoadFrames > 0 &&
                   _time.FrameCount - front.RequestFrame <= _def.SlowLoadFrames) {
            // With SlowLoadFrames 3, a load asked for in frame 10 is turned away in 11, 12 and 13
            // and starts preparing in 14.
            return;
        }
        if (front.Load) {
            // Due in a replay: prepared to the end now, whatever the budget.
            if (!PrepareLoad(front, budgeted && !replayed, started)) return;
            // Moved out and erased before completing: create callbacks may push to _sceneOps,
            // which can invalidate front.
            SceneOp op = std::move(front);
            _sceneOps.erase(_sceneOps.begin());
            // Counted first: a single-mode load begins a simulation, which counts from zero.
            ++_sceneOpsDone;
            CompleteLoad(op);
            if (_quit && Fatal()) return;
        } else {
            SceneOp op = std::move(front);
            _sceneOps.erase(_sceneOps.begin());
            // Looked up now and not when requested, so a scene whose load was queued earlier is
            // found. A missing scene only logs a warning, and the operation still counts as done.
            Scene* s = GetSceneByName(op.Name);
            if (s) UnloadNow(s);
            else Log::Warning("unload of scene \"" + op.Name + "\": it is not loaded");
            op.Op->IsDone = true;
            ++_sceneOpsDone;
        }
        if (budgeted && !_sceneOpFrames && Seconds() - started >= _def.SceneLoadBudget) {
            // Past the budget, only a chained load may go on, and only once per step: restarting
            // the clock gives it a full budget, and the flag stops a longer chain from taking
            // more.
            if (chainBudgetUsed || _sceneOps.empty() || !_sceneOps.front().Chained) return;
            chainBudgetUsed = true;
            started = Seconds();
        }
    }
}

} // namespace bw
