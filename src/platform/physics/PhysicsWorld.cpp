/*
 * Drives the simulation from frame time and passes component requests on to the Bullet objects.
 * OnPhysics gathers scaled time in an accumulator and spends it in calls to Step, which syncs the
 * groups, simulates, writes back, and then collects and delivers contacts. The Bullet world, the
 * shape groups and the contact tracker are built and torn down together, the groups before the
 * world they refer to. Impulse calls act on a body's simulated Bullet object and do nothing when
 * it has no record or is kinematic.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/ShapeGroups.h"

namespace bw {
namespace {

// After reporting a bad settings file it still returns a matrix, one in which all layers touch, so
// the constructor can finish building the world.
LayerMatrix LoadLayers(Engine& engine, const std::string& file) {
    Result<LayerMatrix> m = LayerMatrix::Load(engine.GetAssets(), engine.LayerNames(), file);
    if (m) return m.Value();
    engine.ReportFatal(m.GetError());
    return LayerMatrix::AllTouch();
}

} // namespace

// Members initialise in their declared order, so _def is filled before _bullet reads it, and
// _bullet exists before _groups takes a reference to it.
PhysicsWorld::PhysicsWorld(Engine& engine, PhysicsDef def)
    : _engine(engine), _def(std::move(def)),
      _bullet(std::make_unique<BulletWorld>(_def.Gravity, LoadLayers(engine, _def.SettingsFile))),
      _groups(std::make_unique<ShapeGroups>(*this, *_bullet, _def.Gravity)),
      _contacts(std::make_unique<ContactTracker>()) {
    // Components created before the world was added join it now: bodies first,
    // so their colliders find them.
    std::vector<Ref<Component>> bodies, colliders;
    // Objects are only gathered during the walk and added afterwards through Ref, so an entry that
    // no longer resolves is skipped by the cast.
    engine.ForEachObject([&](GameObject& o) {
        if (!o.ActiveInHierarchy() || !o.InLoadedScene()) return;
        for (int i = 0; i < o.ComponentCount(); ++i) {
            Component* c = o.GetComponentAt(i);
            if (!c->Created()) continue;
            if (dynamic_cast<RigidBody*>(c)) bodies.emplace_back(c);
            if (dynamic_cast<Collider*>(c)) colliders.emplace_back(c);
        }
    });
    for (const Ref<Component>& r : bodies)
        if (auto* b = dynamic_cast<RigidBody*>(r.Get())) Add(*b);
    for (const Ref<Component>& r : colliders)
        if (auto* c = dynamic_cast<Collider*>(r.Get())) Add(*c);
}

PhysicsWorld::~PhysicsWorld() {
    _groups.reset(); // every Bullet object out of the world before the world goes
    _bullet.reset();
}

void PhysicsWorld::OnSimulationStart(Engine&, const std::string&) {
    _accumulator = 0;
    if (_inStep || ColliderCount() != 0 || BulletObjectCount() != 0) return; // something survived: keep it
    // Gravity lives in the groups and the layers in the Bullet world, so both are copied out
    // before their owners are destroyed; a gravity set at run time thus survives the restart.
    const Vec3 gravity = Gravity();
    LayerMatrix layers = Layers();
    _contacts.reset();
    _groups.reset();
    _bullet.reset(); // one Bullet world at a time
    _bullet = std::make_unique<BulletWorld>(gravity, std::move(layers));
    _groups = std::make_unique<ShapeGroups>(*this, *_bullet, gravity);
    _contacts = std::make_unique<ContactTracker>();
}

void PhysicsWorld::OnPhysics(Engine& engine, float dt) {
    float fixed = engine.GetTime().FixedDeltaTime;
    // The negated comparison also catches NaN, and isfinite catches infinity. Frame time is not
    // accumulated while physics waits, so no backlog runs once the step is valid again.
    if (!(fixed > 0.0f) || !std::isfinite(fixed)) {
        if (!_warnedStep) Log::Warning("physics: Time.FixedDeltaTime must be greater than 0; physics waits");
        _warnedStep = true;
        return;
    }
    _warnedStep = false;
    if (std::isfinite(dt) && dt > 0) _accumulator += double(dt);
    int maxSteps = std::max(1, engine.Def().MaxPhysicsStepsPerFrame);
    int steps = 0;
    // A hair of tolerance: a frame of exactly one fixed step must run that step.
    while (_accumulator + 1e-7 >= double(fixed)) {
        if (steps == maxSteps) {
            // Whole steps are dropped but the fraction is kept: with a step of 0.02, a limit of 3
            // and 0.15 s gathered, three steps leave 0.09 and the remainder is 0.01.
            _accumulator = std::fmod(_accumulator, double(fixed));
            break;
        }
        Step(fixed);
        _accumulator -= double(fixed);
        ++steps;
        // A contact callback may have changed the step (slow motion).
        fixed = engine.GetTime().FixedDeltaTime;
        if (!(fixed > 0.0f) || !std::isfinite(fixed)) break;
    }
    // The tolerance above can let a step run slightly early and leave a tiny negative remainder.
    if (_accumulator < 0) _accumulator = 0;
}

void PhysicsWorld::Step(float dt) {
    assert(!_inStep &&
           "PhysicsWorld::Step: called from inside a physics step (a contact callback); step from frame code");
    _inStep = true;
    _groups->SyncBeforeStep();
    if (!(dt > 0.0f)) {
        _inStep = false;
        return;
    }
    // Zero substeps makes Bullet advance once by exactly dt, without its own accumulator or
    // interpolation; OnPhysics already does the splitting.
    _bullet->World().stepSimulation(dt, 0, dt);
    _groups->WriteBack();
    _contacts->Collect(_bullet->Dispatcher(), *_groups);
    ++_steps;
    _simulated += double(dt);
    // Callbacks run after write-back and after the counters advance, so they see the finished
    // step. _inStep is still set, which keeps OnSimulationStart from replacing the world
    // underneath them.
    _contacts->Deliver(_engine, *_groups, _bullet->Layers());
    _inStep = false;
}

Vec3 PhysicsWorld::Gravity() const { return _groups->Gravity(); }

void PhysicsWorld::SetGravity(Vec3 g) {
    _bullet->World().setGravity(ToBt(g));
    _groups->SetGravity(g);
}

const LayerMatrix& PhysicsWorld::Layers() const { return _bullet->Layers(); }
size_t PhysicsWorld::ColliderCount() const { return _groups->ColliderCount(); }
size_t PhysicsWorld::BulletObjectCount() const { return _groups->GroupCount(); }

void PhysicsWorld::Add(Collider& c) { _groups->AddCollider(c); }
void PhysicsWorld::Remove(Collider& c) { _groups->RemoveCollider(c); }
void PhysicsWorld::Add(RigidBody& b) { _groups->AddBody(b); }
void PhysicsWorld::Remove(RigidBody& b) { _groups->RemoveBody(b); }

void PhysicsWorld::AddExplosionForce(RigidBody& rb, float force, Vec3 centre, float radius, float upwardsModifier) {
    if (!rb._record) return;
    btRigidBody* body = _groups->SimulatedBody(*rb._record);
    if (!body) return; // kinematic
    Vec3 com = FromBt(body->getCenterOfMassPosition());
    float distance = glm::length(com - centre);
    if (radius > 0 && distance >= radius) return;
    // Falloff is linear: force 10 at distance 1 with radius 4 gives 0.75, an impulse of 7.5. A
    // radius of zero or less means full force at any distance. The upward modifier changes only
    // the direction, not this distance.
    float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // The push comes from below the centre by the upward modifier, so it lifts.
    Vec3 from = centre - Vec3(0.0f, upwardsModifier, 0.0f);
    Vec3 dir = com - from;
    float len = glm::length(dir);
    // With the source at the centre of mass there is no direction to normalise, so the push goes
    // straight up.
    dir = len > 1e-6f ? dir / len : Vec3(0.0f, 1.0f, 0.0f);
    body->applyCentralImpulse(ToBt(dir * (force * falloff)));
    // Applying an impulse does not wake a sleeping Bullet body, so it is activated explicitly.
    body->activate(true);
    _groups->MirrorVelocity(*rb._record);
}

void PhysicsWorld::AddTorqueImpulse(RigidBody& rb, Vec3 impulse) {
    if (!rb._record) return;
    btRigidBody* body = _groups->SimulatedBody(*rb._record);
    if (!body) return;
    body->updateInertiaTensor(); // the body may have been placed since the last step
    body->applyTorqueImpulse(ToBt(impulse));
    body->activate(true);
    _groups->CapSpin(*rb._record);
    _groups->MirrorVelocity(*rb._record);
}

void PhysicsWorld::AddImpulse(RigidBody& rb, Vec3 impulse) {
    if (!rb._record) return;
    btRigidBody* body = _groups->SimulatedBody(*rb._record);
    if (!body) return;
    body->applyCentralImpulse(ToBt(impulse));
    body->activate(true);
    _groups->MirrorVelocity(*rb._record);
}

Vec3 PhysicsWorld::CenterOfMass(const RigidBody& rb) const {
    // A body without a record has no computed centre of mass, so its object's position stands in.
    return rb._record ? _groups->CenterOfMass(*rb._record) : rb.GetTransform().Position();
}

bool PhysicsWorld::IsSleeping(const RigidBody& rb) const {
    if (!rb._record) return false;
    btRigidBody* body = _groups->SimulatedBody(*rb._record);
    return body && body->getActivationState() == ISLAND_SLEEPING;
}

} // namespace bw
