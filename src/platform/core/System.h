// System and Backend: how engine subsystems and platform backends plug into the frame.
// A System (physics, audio, renderer, services) is owned by the Engine and gets
// hooks at fixed points of the frame. A Backend (SDL window or headless) feeds
// input, measures time, presents and paces frames, and brings the devices the
// systems output through; a backend without one (headless) leaves the system
// to its own device that needs no hardware.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Math.h"

namespace bw {

class Asset;
class AudioDevice; // platform/audio/AudioDevice.h
class Engine;
class RenderDevice; // platform/render/RenderDevice.h
class Scene;
struct SimulationStart;

class System {
public:
    virtual ~System() = default;
    // Frame step 1, right after the input is read: a modal screen takes its keys and
    // touches here (Input::ConsumeKey, ConsumeTouches) before any component sees them.
    virtual void OnInput(Engine&) {}
    // Frame step 2, once the frame's clock has moved on (Engine::GetTime).
    virtual void OnClock(Engine&) {}
    // Frame step 3, with this frame's scaled time (s).
    virtual void OnPhysics(Engine&, float /*dt*/) {}
    // Frame step 5, before any OnPump: run the work that waited for this frame's time (the scheduler).
    virtual void OnSchedule(Engine&) {}
    // Frame step 5, after every OnSchedule: deliver service completions on the game thread.
    virtual void OnPump(Engine&) {}
    // Frame step 6, before any OnAnimate: advance tweens by this frame's scaled and unscaled time (s).
    virtual void OnTween(Engine&, float /*dt*/, float /*unscaledDt*/) {}
    // Frame step 6, after every OnTween (animators), with this frame's scaled time (s).
    virtual void OnAnimate(Engine&, float /*dt*/) {}
    // Frame step 9: draw.
    virtual void OnRender(Engine&) {}
    // The engine is about to destroy every object of a scene.
    virtual void OnSceneUnloading(Engine&, Scene&) {}
    // Frame step 7, while a scene load prepares: an asset it needs has just been
    // loaded (the renderer uploads meshes and textures and builds shaders here,
    // so the scene's first frame does not).
    virtual void OnAssetPreloaded(Engine&, Asset&) {}
    // A single-mode load emptied the world and a new simulation begins (Engine.h):
    // drop what the last one left behind, so a replay from here finds the same state.
    virtual void OnSimulationStart(Engine&, const std::string& /*scene*/) {}
    // Just before OnSimulationStart: a system that keeps clocks of its own (the
    // scheduler) writes them into a new simulation's start, or, when the start was
    // planned (a replay), takes them from it.
    virtual void OnSimulationClocks(Engine&, SimulationStart& /*start*/, bool /*planned*/) {}
    // The engine is going away, every scene already unloaded: drop pending work
    // (calls, tweens) before the assets and the other systems go.
    virtual void OnShutdown(Engine&) {}
};

class Backend {
public:
    virtual ~Backend() = default;
    // Frame step 1: turn window events into input (engine.GetInput()); may ask to quit.
    virtual void PollEvents(Engine&) = 0;
    // Real seconds since the previous frame (a fixed step when headless).
    virtual double FrameDelta() = 0;
    // Screen (drawable) size in pixels.
    virtual IVec2 ScreenSize() const = 0;
    // After rendering: show the frame.
    virtual void Present(Engine&) {}
    // Waits out the rest of the frame for the target frame rate (-1 = no wait).
    virtual void WaitForFrame(int /*targetFrameRate*/) {}
    virtual bool HasWindow() const { return false; }
    // The sound card's output, owned by the backend and live as long as it is;
    // null: none here (the AudioSystem then steps its mixer with the clock).
    virtual AudioDevice* GetAudioDevice() { return nullptr; }
    // The GPU device the renderer draws through, owned by the backend and live as
    // long as it is; null: none here (the RenderSystem then draws through its null device).
    virtual RenderDevice* GetRenderDevice() { return nullptr; }
    // False while the window has lost focus or is minimised (the game pauses).
    virtual bool Focused() const { return true; }
    // Whether the desktop or browser asks applications for less motion.
    virtual bool PrefersReducedMotion() const { return false; }
};

} // namespace bw
