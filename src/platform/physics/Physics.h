// Physics: rigid bodies, colliders, contacts and impulses over Bullet.
// The module registers the components "RigidBody", "BoxCollider",
// "SphereCollider" and "ConvexCollider" (the colliders also answer to
// "Collider") and provides the PhysicsWorld system that steps them at frame
// step 3. It depends on the engine core only; Bullet never shows outside it.
//   bw::RegisterPhysicsTypes();                                  // before loading content
//   engine.AddSystem(std::make_unique<bw::PhysicsWorld>(engine)); // once the engine exists
#pragma once

#include "platform/physics/BoxCollider.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace bw {

// Registers the physics components and their fields with the global registry.
void RegisterPhysicsTypes();

} // namespace bw
