// ContactTracker: turns the pairs of colliders touching after each physics step
// into trigger enter / trigger stay / collision enter callbacks (internal to
// bw_physics). The pairs are collected first; callbacks are then delivered
// through handles, re-checking before every call that both colliders (and the
// bodies the rules depend on) are still there, so callbacks may destroy
// objects, bodies and colliders freely: what was removed stops reporting at once.
#pragma once

#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace bw {

class Engine;
class LayerMatrix;
class ShapeGroups;

enum class ContactKind { TriggerEnter, TriggerStay, CollisionEnter };

struct ContactEvent {
    uint64_t A = 0; // collider record ids, A < B
    uint64_t B = 0;
    ContactKind Kind = ContactKind::TriggerEnter;
};

class ContactTracker {
public:
    // Reads the dispatcher's contact manifolds (and the groups' inner overlaps)
    // after a step and works out this step's events.
    void Collect(btCollisionDispatcher& dispatcher, const ShapeGroups& groups);
    const std::vector<ContactEvent>& Events() const { return _events; }
    // Calls OnTriggerEnter / OnTriggerStay / OnCollisionEnter on every component of
    // the objects involved (the collider's object and its body's object).
    void Deliver(Engine& engine, const ShapeGroups& groups, const LayerMatrix& layers);

private:
    struct Pair {
        uint64_t A = 0;
        uint64_t B = 0;
        bool Trigger = false;
        bool operator<(const Pair& o) const { return A != o.A ? A < o.A : B < o.B; }
        bool operator==(const Pair& o) const { return A == o.A && B == o.B; }
    };
    std::vector<Pair> _previous;
    std::vector<Pair> _current;
    std::vector<ContactEvent> _events;

    void DeliverSide(Engine& engine, const ShapeGroups& groups, const LayerMatrix& layers, uint64_t self,
                     uint64_t other, ContactKind kind);
};

} // namespace bw
