// Engine: owns the scenes, the frame loop and every engine service.
// One Engine exists at a time (Engine::Get()); tests make one per test. Game
// code reaches the engine through Engine::Get() because its operations are
// static by design. The frame runs in the order DESIGN.md fixes:
//   1 input, 2 clock, 3 physics, 4 start + update, 5 scheduler (+ service
//   callbacks), 6 tweens + animators, 7 scene loads and unloads,
//   8 deferred destruction, 9 render, present, wait.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Accessibility.h"
#include "platform/core/Assets.h"
#include "platform/core/GameObject.h"
#include "platform/core/Guarded.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Result.h"
#include "platform/core/Scene.h"
#include "platform/core/ScenePreload.h"
#include "platform/core/System.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace bw {

enum class LoadMode { Single, Additive };

// An asynchronous scene load or unload; IsDone turns true at frame step 7.
// A load first reads the assets its scene needs into the cache, a few each
// frame within EngineDef::SceneLoadBudget (ScenePreload.h); then, once
// AllowSceneActivation is true, it builds the scene and runs its create
// callbacks at step 7. Later operations wait behind one that is not done.
struct AsyncOperation {
    std::string SceneName;
    bool IsDone = false;
    bool Failed = false;
    bool IsReady = false;             // a load's assets are all in the cache: it waits only for activation
    float Progress = 0;               // 0 to 1: share of the load's known work done
    bool AllowSceneActivation = true; // false holds a prepared load until it is set true
};

// Where a simulation begins: every single-mode scene load empties the world and starts
// one, reseeding the random generator. A replay restores these values exactly.
struct SimulationStart {
    uint64_t Seed = 0;    // the random generator's seed from here on
    double GameClock = 0; // Time at the start (s)
    double RealClock = 0;
    int64_t FrameCount = 0;
    float TimeScale = 1;
    float FixedDeltaTime = 0.02f;
    int TargetFrameRate = -1;
    double GameSegment = 0; // the scheduler's clocks (s); they follow GameClock and RealClock
    double RealSegment = 0;
    bool operator==(const SimulationStart&) const = default;
};

// What step 1 of the last frame took in: the backend's frame time (s), focus, raw events.
struct FrameInput {
    double RealDelta = 0;
    bool Focused = true;
    const std::vector<InputEvent>* Events = nullptr;
};

struct EngineDef {
    std::filesystem::path AssetsRoot; // the content folder
    std::filesystem::path DataDir;    // store, local services (empty: nothing is written)
    uint64_t Seed = 1;
    int MaxPhysicsStepsPerFrame = 8;
    // Real time (s) that preparing scene loads may take each frame in a window
    // while a scene is on screen; the first scene, and every load headless,
    // prepares and completes in one frame (headless runs repeat exactly).
    double SceneLoadBudget = 0.012;
    // Tests: every scene load waits this many frames after it is asked for before
    // it starts preparing, as on a slow disk.
    int SlowLoadFrames = 0;
};

class Engine {
public:
    Engine(EngineDef def, std::unique_ptr<Backend> backend);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; asserts that one exists.
    static Engine& Get();
    static bool Exists();

    // The frame
    // Runs one frame (all nine steps).
    void Frame();
    // Runs frames until Quit() or, when frames > 0, that many frames.
    void Run(int frames = 0);
    // Asks the loop to end after this frame ("quit the application").
    void Quit() { _quit = true; }
    bool QuitRequested() const { return _quit; }
    // A fatal content fault (a scene or template that failed to load): the app exits 1.
    const Error* Fatal() const { return _fatal.Code == ErrorCode::None ? nullptr : &_fatal; }
    void ReportFatal(const Error& error);
    // While paused (focus lost), frames render but no clock, physics, update or tween advances.
    void SetPaused(bool paused) { _paused = paused; }
    bool Paused() const { return _paused; }
    // The player's own pause (the pause key): held like a focus loss, and it
    // ends on the next press of `resumeKey` or a touch, which the game then does not see.
    void SetUserPaused(bool paused, Key resumeKey = Key::P) {
        _userPaused = paused;
        _resumeKey = resumeKey;
    }
    bool UserPaused() const { return _userPaused; }
    // Keeps the window on the last presented picture while a screen is being
    // built: every step runs, but the frame is not presented (nor captured)
    // until ReleasePicture, or for at most `frames` frames.
    void HoldPicture(int frames) { _holdFrames = std::max(_holdFrames, frames); }
    void ReleasePicture() { _holdFrames = 0; }
    bool PictureHeld() const { return _holdFrames > 0; }

    // Simulations (replays)
    // The start of the current simulation (the last single-mode load).
    const SimulationStart& CurrentSimulation() const { return _simulation; }
    // The next single-mode load starts from start instead of drawing a new seed (replays).
    // With sceneOpFrames, the scene loads and unloads of that simulation complete exactly
    // in those frames (SimulationFrame(), one per operation, in order), however long
    // loading takes here: each waits for its frame, and is waited for when it comes.
    void PlanSimulationStart(const SimulationStart& start,
                             std::optional<std::vector<uint32_t>> sceneOpFrames = std::nullopt) {
        _plannedStart = start;
        _plannedSceneOps = std::move(sceneOpFrames);
    }
    // Frames since the current simulation began: 0 in the frame whose step 7 began it.
    int64_t SimulationFrame() const { return _simulationFrame; }
    // Scene loads and unloads completed since the load that began the current simulation.
    uint64_t SceneOpsDone() const { return _sceneOpsDone; }
    // What the last frame's step 1 read (Events stay valid until the next frame).
    FrameInput LastFrameInput() const { return {_lastRealDelta, _lastFocused, &_input.FrameEvents()}; }

    // Services
    Time& GetTime() { return _time; }
    const Time& GetTime() const { return _time; }
    Random& GetRandom() { return _random; }
    Input& GetInput() { return _input; }
    // The comfort options the engine's systems honour (the game sets them).
    Accessibility& GetAccessibility() { return _accessibility; }
    const Accessibility& GetAccessibility() const { return _accessibility; }
    Assets& GetAssets() { return _assets; }
    Backend& GetBackend() { return *_backend; }
    const EngineDef& Def() const { return _def; }
    IVec2 ScreenSize() const { return _backend->ScreenSize(); }

    // Systems get frame hooks (System.h); the engine owns them, in the order added.
    // A system may be added from inside a hook (the scheduler on its first use):
    // it gets the hooks of this frame that have not run yet.
    template <class T>
    T& AddSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        _systemsByType[typeid(T)] = system.get();
        _systems.push_back(std::move(system));
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        auto it = _systemsByType.find(typeid(T));
        return it == _systemsByType.end() ? nullptr : static_cast<T*>(it->second);
    }
    // Plain services by type (the store, the games service, ...), owned by the engine.
    template <class T>
    void Provide(std::shared_ptr<T> service) {
        _services[typeid(T)] = std::move(service);
    }
    template <class T>
    T* Find() const {
        auto it = _services.find(typeid(T));
        return it == _services.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Layers (names from the project's physics settings, "Default" first)
    int LayerIndex(std::string_view name) const;
    const std::vector<std::string>& LayerNames() const { return _layers; }
    void SetLayerNames(std::vector<std::string> names) { _layers = std::move(names); }

    // Scenes
    // Starts loading scenes/<name>.json; it completes at step 7 of a later frame
    // (the next one when nothing is left to read, or headless), then done runs.
    // A load asked for while another completes (a scene that loads another as it
    // comes up, as main loads its menu) is taken up in that same step 7: at once
    // headless, and in a window with a budget of its own, so that a scene read
    // ahead with the first arrives with it. Single mode first unloads every loaded scene.
    std::shared_ptr<AsyncOperation> LoadScene(const std::string& name, LoadMode mode,
                                              std::function<void(const AsyncOperation&)> done = {});
    // Starts unloading a loaded scene; it completes at step 7 of the next frame.
    std::shared_ptr<AsyncOperation> UnloadScene(const std::string& name);
    // Loads a scene at once (start-up, tests); fails with the loader's error.
    Result<Scene*> LoadSceneNow(const std::string& name, LoadMode mode = LoadMode::Additive);
    // The scene loads asked for and not complete yet, in the order they will complete.
    std::vector<AsyncOperation> PendingLoads() const;
    int SceneCount() const;
    Scene* GetSceneAt(int index) const;
    Scene* GetSceneByName(std::string_view name) const;
    bool IsSceneLoaded(std::string_view name) const { return GetSceneByName(name) != nullptr; }
    Scene* ActiveScene() const;
    void SetActiveScene(Scene* scene);

    // Objects (pointers are valid for the current call; keep Ref<> across frames)
    // First active object with this name in any loaded scene, or null.
    GameObject* Find(std::string_view name) const;
    // Every active object with this tag in the loaded scenes.
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    // A new empty object: a child of parent, or a root of the active scene.
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    // A deep copy of source (a template or a scene object), references inside the
    // copied hierarchy pointing into the copy, inactive if source is. With a parent
    // the copy keeps source's local placement under it; without, it is a root of
    // the active scene placed as source is. With active false the copy starts
    // hidden, so nothing of it is created until it is shown (filling pools).
    GameObject* Instantiate(const GameObject& source, GameObject* parent = nullptr, bool active = true);
    // Destroys at step 8 of this frame, or after delay seconds of game time.
    void Destroy(GameObject* obj, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    // Destroys at once: OnDestroy runs and every handle reads empty on return.
    void DestroyImmediate(GameObject* obj);
    void DestroyImmediate(Component* component);
    // Number of live objects in loaded scenes (leak checks).
    size_t LiveObjectCount() const;

    // Calls fn for every object of the loaded scenes, depth first, scene order.
    void ForEachObject(const std::function<void(GameObject&)>& fn, bool activeOnly = true) const;

    // Used by GameObject
    void NotifyActivation(GameObject& root, bool wasActive);
    void CreateComponents(GameObject& root);
    void RunCreate(Component& c);
    // Invokes a component callback; an exception never propagates. One from OnCreate or
    // OnStart means the scene cannot come up: a fatal error naming the scene's file.
    // From any other callback it is logged and the frame goes on.
    template <class F>
    void Guard(Component& c, const char* callback, F&& f);
    void GuardFailed(Component& c, const char* callback, const std::string& reason);

private:
    EngineDef _def;
    std::unique_ptr<Backend> _backend;
    Time _time;
    Random _random;
    Accessibility _accessibility;
    Random _seeds; // draws the seed of each new simulation
    SimulationStart _simulation;
    std::optional<SimulationStart> _plannedStart;
    std::optional<std::vector<uint32_t>> _plannedSceneOps;
    std::optional<std::vector<uint32_t>> _sceneOpFrames; // the current simulation's, when it is a replay's
    int64_t _simulationFrame = 0;
    uint64_t _sceneOpsDone = 0;
    double _lastRealDelta = 0;
    bool _lastFocused = true;
    Input _input;
    Assets _assets;
    std::vector<std::string> _layers{"Default"};
    std::vector<std::unique_ptr<System>> _systems;
    std::unordered_map<std::type_index, System*> _systemsByType;
    std::unordered_map<std::type_index, std::shared_ptr<void>> _services;

    std::vector<std::unique_ptr<Scene>> _scenes;
    Scene* _activeScene = nullptr;
    int _nextSceneHandle = 1;

    struct SceneOp {
        bool Load = true;
        std::string Name;
        LoadMode Mode = LoadMode::Additive;
        std::function<void(const AsyncOperation&)> Done;
        std::shared_ptr<AsyncOperation> Op;
        int64_t RequestFrame = 0;
        std::shared_ptr<ScenePreload> Preload;
        bool Chained = false; // a load asked for while a load completed (its scene's create callbacks, its done)
    };
    std::vector<SceneOp> _sceneOps;
    bool _completingLoad = false; // step 7 is inside a load's completion (LoadScene marks loads Chained)
    // Scene files whose needs a finished preload has read into the cache (the assets stay
    // there): a later load of one is ready at once, as main's menu is when main comes up.
    std::unordered_set<std::string> _readAhead;

    struct Pending {
        Ref<GameObject> Obj;
        Ref<Component> Comp;
        double Due = 0;
    };
    std::vector<Pending> _destroyQueue;
    std::vector<Pending> _delayedDestroy;

    bool _quit = false;
    bool _paused = false;
    bool _userPaused = false;
    Key _resumeKey = Key::P;
    int _holdFrames = 0; // frames the picture may still be held (HoldPicture)
    Error _fatal;

    // Runs hook on every system, by index: a hook may add a system.
    template <class F>
    void ForEachSystem(F&& hook) {
        for (size_t i = 0; i < _systems.size(); ++i) hook(*_systems[i]);
    }
    void StepUpdate();
    void BeginSimulation(const std::string& scene);
    void StepSceneOps();
    void StepDestruction();
    void CompleteLoad(SceneOp& op);
    // Advances a load's preparation; true when it may complete now.
    bool PrepareLoad(SceneOp& op, bool budgeted, double started);
    void UnloadNow(Scene* scene);
    void LoadPhysicsLayers();
    std::vector<Ref<Component>> SnapshotComponents() const;
    // The root and, below it, every object whose own flag is on (depth first).
    static std::vector<GameObject*> ActiveSubtree(GameObject& root);
    void DestroyTree(GameObject* obj);
    void DestroyComponentNow(Component* c);
};

template <class F>
void Engine::Guard(Component& c, const char* callback, F&& f) {
    RunGuarded(std::forward<F>(f), [&](const std::string& reason) { GuardFailed(c, callback, reason); });
}

} // namespace bw
