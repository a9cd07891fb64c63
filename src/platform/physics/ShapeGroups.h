// ShapeGroups: the physics world's colliders, bodies and the Bullet objects that
// carry them (internal to bw_physics; see PhysicsRecords.h for the grouping).
// It keeps the groups in step with the scene: components entering and leaving
// the world, objects moving, re-parenting, layer and field changes, and
// writes dynamic bodies back to their objects after each step.
// Everything happens on the game thread between physics steps.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/BulletWorld.h"
#include "platform/physics/PhysicsRecords.h"

namespace bw {

class Collider;
class PhysicsWorld;
class RigidBody;

class ShapeGroups {
public:
    ShapeGroups(PhysicsWorld& owner, BulletWorld& bullet, Vec3 gravity);
    ~ShapeGroups();
    ShapeGroups(const ShapeGroups&) = delete;
    ShapeGroups& operator=(const ShapeGroups&) = delete;

    // Components entering and leaving the world (activation, creation, destruction).
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(RigidBody& b);
    void RemoveBody(RigidBody& b);

    // Before a step: follow the objects, apply field changes, regroup after re-parenting.
    void SyncBeforeStep();
    // After a step: write dynamic bodies back to their objects, refresh velocities.
    void WriteBack();

    // The record of a collider by id, null once it left the world.
    const ColliderRecord* FindCollider(uint64_t id) const;
    // The collider at child index of a group's Bullet object, or null.
    const ColliderRecord* ChildAt(const btCollisionObject* object, int index) const;
    // Calls fn(idA, idB) for every touching pair inside a group.
    template <class F>
    void ForEachInnerPair(F&& fn) const {
        for (const auto& [key, g] : _groups)
            for (const auto& [a, b] : g->Inner) fn(a, b);
    }

    // The simulated Bullet body of a dynamic body, null when kinematic.
    btRigidBody* SimulatedBody(const BodyRecord& b) const;
    // The world centre of mass of a dynamic body.
    Vec3 CenterOfMass(const BodyRecord& b) const;
    // Caps a dynamic body's spin at its MaxAngularVelocity.
    void CapSpin(BodyRecord& b);
    // Copies a dynamic body's Bullet velocities into its component.
    void MirrorVelocity(BodyRecord& b);

    void SetGravity(Vec3 gravity);
    Vec3 Gravity() const { return _gravity; }
    size_t GroupCount() const { return _groups.size(); }
    size_t ColliderCount() const { return _colliders.size(); }

private:
    struct Resolution {
        BodyRecord* Body = nullptr;
        GroupKind Kind = GroupKind::Static;
        GameObject* Anchor = nullptr;
        BodyRecord* DynamicBody = nullptr;
        GroupKey Key;
        std::vector<uint64_t> Chain;
    };

    PhysicsWorld& _owner;
    BulletWorld& _bullet;
    Vec3 _gravity;
    // Every group, in creation order.
    std::vector<Group*> GroupsInOrder() const;
    uint64_t _nextId = 1;
    std::unordered_map<uint64_t, std::unique_ptr<ColliderRecord>> _colliders;
    std::unordered_map<uint64_t, std::unique_ptr<BodyRecord>> _bodies;
    std::unordered_map<const GameObject*, BodyRecord*> _bodyOf;
    std::unordered_map<GroupKey, std::unique_ptr<Group>, GroupKeyHash> _groups;
    std::vector<BodyRecord*> _dynamic;    // dynamic bodies, parents before children
    std::vector<ColliderRecord*> _parked; // colliders whose runtime shape is unusable

    // Membership (ShapeGroups.cpp).
    Resolution Resolve(const ColliderRecord& c, int layer, bool trigger) const;
    void Place(ColliderRecord& c);
    void Attach(Group& g, ColliderRecord& c, const Resolution& r);
    void Detach(ColliderRecord& c);
    void RemoveChildAt(Group& g, int index);
    void Park(ColliderRecord& c);
    void Unpark(ColliderRecord& c);
    Group& Obtain(const Resolution& r);
    std::unique_ptr<Group> MakeGroup(const Resolution& r);
    void DropGroup(Group& g);
    bool CountChild(Group& g, const ColliderRecord& c, int delta); // whether the summary changed
    void UpdateInner(Group& g, ColliderRecord& c);
    void RemoveInner(Group& g, uint64_t id);
    void RegroupAround(const GameObject& obj, const BodyRecord* gone);
    void SortDynamic();

    // Placement and shapes (ShapeGroupsSync.cpp).
    bool Relative(const ColliderRecord& c, const GameObject* anchor, const Placement& anchorWorld,
                  Placement& out) const;
    btTransform ChildTransform(const Group& g, const ColliderRecord& c) const;
    void Rebuild(ColliderRecord& c);
    void PlaceGroup(Group& g, const Placement& anchorWorld);
    void PlaceDynamic(Group& g, const Placement& objectWorld);
    void UpdateMass(Group& g);
    void ApplyBodyFields(BodyRecord& b);
    void SyncGroup(Group& g, std::vector<ColliderRecord*>& regroup, std::vector<ColliderRecord*>& rebuild);
};

} // namespace bw
