// PhysicsWorld: the engine's physics system over Bullet. Added by the app:
//   engine.AddSystem(std::make_unique<bw::PhysicsWorld>(engine));
// after RegisterPhysicsTypes() registered the components. At frame step 3 it
// runs as many steps of Time::FixedDeltaTime as the scaled frame time adds up
// to (at most EngineDef::MaxPhysicsStepsPerFrame; time beyond that is dropped),
// so a lower time scale slows physics and a smaller fixed step makes it finer.
// Each step: kinematic bodies and body-less colliders follow their objects,
// Bullet simulates, dynamic bodies are written back to their objects, then the
// contact callbacks of that step run on the game thread.
// The layer matrix comes from the "collisions" of assets/physics.json (see
// LayerMatrix.h); a bad file is a fatal content fault of the engine.
// Owns every Bullet object; a component keeps only a pointer to its record in
// the world, which the world clears when either of them goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/System.h"
#include "platform/physics/LayerMatrix.h"

namespace bw {

class BulletWorld;
class Collider;
class ContactTracker;
class Engine;
class RigidBody;
class ShapeGroups;

struct PhysicsDef {
    Vec3 Gravity{0.0f, -9.81f, 0.0f};          // m/s^2
    std::string SettingsFile = "physics.json"; // layer matrix, under the assets root
};

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(Engine& engine, PhysicsDef def = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Frame step 3: the fixed steps this frame's scaled time (s) allows.
    void OnPhysics(Engine& engine, float dt) override;
    // A new simulation: an empty world is built afresh (Bullet keeps broadphase and
    // solver state that would make the same scene play differently), and the leftover
    // time of the last frame is dropped.
    void OnSimulationStart(Engine& engine, const std::string& scene) override;
    // One step of dt seconds: follow objects, simulate, write back, report contacts.
    // With dt <= 0 only the first part runs: bodies and colliders catch up with
    // their objects, nothing moves and nothing is reported.
    void Step(float dt);

    // Steps run so far, and the simulated time they covered (s).
    int64_t StepCount() const { return _steps; }
    double SimulatedTime() const { return _simulated; }
    Vec3 Gravity() const;
    void SetGravity(Vec3 metresPerSecondSquared);
    const LayerMatrix& Layers() const;
    // Colliders in the world, and the Bullet objects carrying them.
    size_t ColliderCount() const;
    size_t BulletObjectCount() const;

    // Used by the components (Collider, RigidBody).
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(RigidBody& b);
    void Remove(RigidBody& b);
    void AddExplosionForce(RigidBody& b, float force, Vec3 centre, float radius, float upwardsModifier);
    void AddTorqueImpulse(RigidBody& b, Vec3 impulse);
    void AddImpulse(RigidBody& b, Vec3 impulse);
    Vec3 CenterOfMass(const RigidBody& b) const;
    bool IsSleeping(const RigidBody& b) const;

private:
    Engine& _engine;
    PhysicsDef _def;
    std::unique_ptr<BulletWorld> _bullet;
    std::unique_ptr<ShapeGroups> _groups;
    std::unique_ptr<ContactTracker> _contacts;
    double _accumulator = 0;
    int64_t _steps = 0;
    double _simulated = 0;
    bool _warnedStep = false;
    bool _inStep = false;
};

} // namespace bw
