/*
 * Turns the contact points left by a physics step into enter and stay events, then calls the
 * matching callbacks on both sides. Collect builds a sorted list of touching id pairs and compares
 * it with the list from its previous call, so enter and stay are relative to that call. Deliver
 * works from a copy of the events and looks each collider up again by id, since a callback can
 * remove either side. The helpers at the top decide whether a collider, body or receiver still
 * counts.
 */
#include "platform/physics/ContactTracker.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/ShapeGroups.h"

namespace bw {
namespace {

// A component destroyed with a delay of 0 stays attached until frame step 8, but
// its object no longer lists it: such a collider or body no longer counts.
template <class T>
bool Queued(const T& c) {
    const GameObject* o = c.GetGameObject();
    if (!o) return true;
    // The usual case without a scan: c is the first live component of its kind.
    if (o->template GetComponent<T>() == &c) return false;
    // c may be a second or later component of its kind, which the lookup above does not return.
    for (const T* live : o->template GetComponents<T>())
        if (live == &c) return false;
    return true;
}

// Receivers are of any type: the first live component of the same registered name.
bool QueuedReceiver(const Component& c) {
    const GameObject* o = c.GetGameObject();
    // A miss here proves nothing, as another component of the same type may come first; the full
    // scan then decides.
    if (o && c.Type() && o->GetComponentByTypeName(c.Type()->Name) == &c) return false;
    return Queued<Component>(c);
}

// Looks the id up afresh instead of keeping a pointer, so a collider removed by a callback gives
// null.
const ColliderRecord* Live(const ShapeGroups& groups, uint64_t id) {
    const ColliderRecord* r = groups.FindCollider(id);
    return (r && !Queued<Collider>(*r->Comp)) ? r : nullptr;
}

// A body queued for destruction counts as no body when the touch rules are applied again.
const BodyRecord* LiveBody(const ColliderRecord& r) {
    return (r.Body && !Queued<RigidBody>(*r.Body->Comp)) ? r.Body : nullptr;
}

const char* CallbackName(ContactKind kind) {
    switch (kind) {
    case ContactKind::TriggerEnter: return "OnTriggerEnter";
    case ContactKind::TriggerStay: return "OnTriggerStay";
    case ContactKind::CollisionEnter: return "OnCollisionEnter";
    }
    return "?";
}

// Stored as handles because a callback may destroy components further down the list before their
// turn.
void AddComponents(const GameObject& o, std::vector<Ref<Component>>& out) {
    for (int i = 0; i < o.ComponentCount(); ++i) out.emplace_back(o.GetComponentAt(i));
}

} // namespace

void ContactTracker::Collect(btCollisionDispatcher& dispatcher, const ShapeGroups& groups) {
    _current.clear();
    int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(m);
        for (int i = 0; i < mf->getNumContacts(); ++i) {
            const btManifoldPoint& pt = mf->getContactPoint(i);
            // Bullet also keeps points for shapes that are near but apart; only those closer than
            // TouchDistance count.
            if (pt.getDistance() >= TouchDistance) continue;
            const ColliderRecord* a = groups.ChildAt(mf->getBody0(), pt.m_index0);
            const ColliderRecord* b = groups.ChildAt(mf->getBody1(), pt.m_index1);
            if (!a || !b || a == b) continue;
            // The smaller id goes first, so ids 9 and 4 give the pair (4, 9) whichever body Bullet
            // lists first.
            _current.push_back(Pair{std::min(a->Id, b->Id), std::max(a->Id, b->Id), a->Trigger || b->Trigger});
        }
    }
    groups.ForEachInnerPair([this](uint64_t a, uint64_t b) { _current.push_back(Pair{a, b, true}); });
    // Two colliders can share several contact points. Sorting brings their equal pairs together
    // for unique, and gives the order binary_search needs on the next call.
    std::sort(_current.begin(), _current.end());
    _current.erase(std::unique(_current.begin(), _current.end()), _current.end());

    _events.clear();
    for (const Pair& p : _current) {
        // A pair not in the last list gives an enter. One still touching gives a stay if it is a
        // trigger pair, and nothing if it is solid.
        bool before = std::binary_search(_previous.begin(), _previous.end(), p);
        if (!before)
            _events.push_back(
                ContactEvent{p.A, p.B, p.Trigger ? ContactKind::TriggerEnter : ContactKind::CollisionEnter});
        else if (p.Trigger) _events.push_back(ContactEvent{p.A, p.B, ContactKind::TriggerStay});
    }
    std::swap(_previous, _current);
}

void ContactTracker::Deliver(Engine& engine, const ShapeGroups& groups, const LayerMatrix& layers) {
    // Callbacks cannot reach this list: it is copied out before the first call.
    std::vector<ContactEvent> events = _events;
    for (const ContactEvent& e : events) {
        DeliverSide(engine, groups, layers, e.A, e.B, e.Kind);
        DeliverSide(engine, groups, layers, e.B, e.A, e.Kind);
    }
}

void ContactTracker::DeliverSide(Engine& engine, const ShapeGroups& groups, const LayerMatrix& layers, uint64_t self,
                                 uint64_t other, ContactKind kind) {
    // Filled before the first call, so a component added by a callback does not receive this
    // event.
    std::vector<Ref<Component>> receivers;
    {
        const ColliderRecord* me = Live(groups, self);
        const ColliderRecord* them = Live(groups, other);
        if (!me || !them) return;
        AddComponents(*me->Obj, receivers);
        // Only a body on another object adds receivers; otherwise the same components would be
        // called twice.
        if (const BodyRecord* body = LiveBody(*me); body && body->Obj != me->Obj) AddComponents(*body->Obj, receivers);
    }
    for (const Ref<Component>& r : receivers) {
        // Re-checked before every call: the previous one may have removed either side.
        const ColliderRecord* me = Live(groups, self);
        const ColliderRecord* them = Live(groups, other);
        if (!me || !them) return;
        const BodyRecord* myBody = LiveBody(*me);
        const BodyRecord* theirBody = LiveBody(*them);
        // The earlier callback may have changed what the rules depend on. If a trigger pair has
        // lost its only body, for example, delivery to this side ends here.
        if (!CollidersMayTouch(layers, me->Layer, me->Trigger, myBody, them->Layer, them->Trigger, theirBody)) return;
        Component* c = r.Get();
        // Passes over this receiver only; the returns above end the whole side.
        if (!c || !c->Created() || QueuedReceiver(*c) || !c->IsActive()) continue;
        Contact contact;
        contact.Collider = Ref<Component>(them->Comp);
        if (theirBody) contact.Body = Ref<Component>(theirBody->Comp);
        contact.Object = Ref<GameObject>(them->Obj);
        engine.Guard(*c, CallbackName(kind), [c, kind, &contact] {
            switch (kind) {
            case ContactKind::TriggerEnter: c->OnTriggerEnter(contact); break;
            case ContactKind::TriggerStay: c->OnTriggerStay(contact); break;
            case ContactKind::CollisionEnter: c->OnCollisionEnter(contact); break;
            }
        });
    }
}

} // namespace bw
