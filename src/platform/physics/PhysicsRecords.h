// The physics world's bookkeeping of components (internal to bw_physics).
// Colliders are gathered into groups: each group is one Bullet object holding a
// compound of the shapes that move as one piece:
//   dynamic    the solid colliders of one dynamic body (a simulated btRigidBody);
//   kinematic  the colliders of one layer and kind (solid or trigger) under one
//              kinematic anchor (the topmost kinematic body of a chain of
//              kinematic bodies), or the triggers of one dynamic body;
//   static     the colliders of one layer and kind on one body-less object.
// A turning wheel with a kinematic body and hundreds of stuck knives is then
// one Bullet object moved once per step.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/Collider.h"
#include "platform/physics/Placement.h"

namespace bw {

class RigidBody;
struct Group;

// Distance below which two shapes count as touching (m).
constexpr float TouchDistance = 1e-3f;

struct BodyRecord {
    uint64_t Id = 0;
    RigidBody* Comp = nullptr;
    GameObject* Obj = nullptr;
    bool Kinematic = false;
    Group* Solid = nullptr; // dynamic: the body's own group (always present)
    int Depth = 0;          // hierarchy depth of Obj (parents are written back first)
    // What the world last applied, to notice changes made by game code.
    float Mass = 1;
    bool UseGravity = true;
    Vec3 Velocity{0.0f};
    Vec3 AngularVelocity{0.0f};
    Vec3 WrittenPosition{0.0f}; // local placement after the last write-back
    Quat WrittenRotation{1, 0, 0, 0};
    uint64_t WrittenParent = 0;
};

struct ColliderRecord {
    uint64_t Id = 0;
    Collider* Comp = nullptr;
    GameObject* Obj = nullptr;
    BodyRecord* Body = nullptr; // the body it moves with; null when body-less
    Group* Owner = nullptr;
    int Child = -1; // index in Owner's compound
    std::unique_ptr<btCollisionShape> Shape;
    ShapeDesc Desc;              // what Shape was built from
    Vec3 ShapeScale{1.0f};       // the world scale Shape was built for
    Placement Rel;               // placement in the group's (unscaled) anchor frame; Scale = world scale
    std::vector<uint64_t> Chain; // identities of Obj and its parents below the anchor
    int Layer = 0;
    bool Trigger = false;
    bool WarnedShape = false; // logged an unusable runtime shape once
};

enum class GroupKind { Static, Kinematic, Dynamic };

struct GroupKey {
    const void* Anchor = nullptr; // GameObject* (static, kinematic) or BodyRecord* (a dynamic body's)
    bool Trigger = false;
    int Layer = -1; // -1: a dynamic body's solid group (any layer)
    bool operator==(const GroupKey&) const = default;
};

struct GroupKeyHash {
    size_t operator()(const GroupKey& k) const {
        size_t h = std::hash<const void*>()(k.Anchor);
        return h ^ (size_t(k.Layer + 2) * 0x9e3779b97f4a7c15ull) ^ (k.Trigger ? 0x51ed27ull : 0);
    }
};

struct Group {
    GroupKey Key;
    uint64_t Serial = 0; // creation order in its world: groups are synced in this order
    GroupKind Kind = GroupKind::Static;
    GameObject* Anchor = nullptr;
    BodyRecord* DynamicBody = nullptr; // the dynamic body whose colliders these are
    std::unique_ptr<btCompoundShape> Shape;
    std::unique_ptr<btRigidBody> Object;
    std::vector<ColliderRecord*> Children; // in compound order
    std::vector<uint64_t> AnchorChain;     // identities of the anchor's parents, to the root
    Placement AnchorWorld;                 // anchor placement last applied
    bool Placed = false;                   // AnchorWorld valid
    bool InWorld = false;                  // Object is in the Bullet world
    Vec3 Com{0.0f};                        // dynamic: centre of mass in the anchor frame
    // Broadphase summary of the children.
    std::array<uint16_t, 32> LayerCount{};
    uint32_t LayerMask = 0;
    uint32_t CollideMask = 0;
    int BodyCount = 0; // children with a body
    // Triggers of one group can overlap each other only when their layer touches
    // itself; those overlaps change only when a child moves within the group.
    bool SelfTest = false;
    std::vector<std::pair<uint64_t, uint64_t>> Inner; // touching child pairs (record ids)
    bool MassDirty = false;
    bool AabbDirty = false;
};

} // namespace bw
