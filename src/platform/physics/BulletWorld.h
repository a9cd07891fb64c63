// BulletWorld: the Bullet objects of one physics world (internal to bw_physics)
// and the rules that decide which colliders touch:
//   - their layers touch in the layer matrix;
//   - colliders of one body never touch each other;
//   - a pair with a trigger needs a body on at least one side (two body-less
//     colliders never report);
//   - two solid colliders touch only when at least one moves dynamically
//     (kinematic and static solids pass through each other silently).
// Groups are filtered in the broadphase by summaries of their children; child
// pairs inside two compounds are filtered by Bullet's compound callbacks.
#pragma once

#include <memory>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/LayerMatrix.h"
#include "platform/physics/PhysicsRecords.h"

namespace bw {

// Whether two colliders may touch, by the rules above.
bool CollidersMayTouch(const LayerMatrix& layers, int layerA, bool triggerA, const BodyRecord* bodyA, int layerB,
                       bool triggerB, const BodyRecord* bodyB);
bool CollidersMayTouch(const LayerMatrix& layers, const ColliderRecord& a, const ColliderRecord& b);
// Whether any child of one group may touch any child of the other.
bool GroupsMayTouch(const Group& a, const Group& b);

class BulletWorld {
public:
    BulletWorld(Vec3 gravity, const LayerMatrix& layers);
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btDiscreteDynamicsWorld& World() { return *_world; }
    btCollisionDispatcher& Dispatcher() { return *_dispatcher; }
    const LayerMatrix& Layers() const { return _layers; }

    // Adds a group's object; removes it; re-adds it so its pairs are decided anew.
    void Add(Group& g);
    void Remove(Group& g);
    void Refilter(Group& g);

private:
    LayerMatrix _layers;
    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btDbvtBroadphase> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    std::unique_ptr<btOverlapFilterCallback> _filter;
};

} // namespace bw
