// ShapeGroups, membership: which group each collider belongs to, and the
// groups' Bullet objects and compounds.
#include "platform/physics/ShapeGroups.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/ShapeFactory.h"

namespace bw {
namespace {

// Bullet's defaults put slowly rolling pieces to sleep too early.
constexpr float SleepLinear = 0.1f;  // m/s
constexpr float SleepAngular = 0.1f; // rad/s
constexpr float AngularDamping = 0.05f;

bool IsAncestorOrSelf(const GameObject& ancestor, const GameObject* o) {
    for (; o; o = o->Parent())
        if (o == &ancestor) return true;
    return false;
}

// Reduces a pair test to one yes or no. Bullet may report points of shapes that are still slightly
// apart, so the distance of each point decides.
struct TouchResult : btCollisionWorld::ContactResultCallback {
    bool Touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() < TouchDistance) Touching = true;
        return 0;
    }
};

} // namespace

ShapeGroups::ShapeGroups(PhysicsWorld& owner, BulletWorld& bullet, Vec3 gravity)
    : _owner(owner), _bullet(bullet), _gravity(gravity) {}

ShapeGroups::~ShapeGroups() {
    // Components may outlive the world (an engine shutting down): cut them loose.
    for (auto& [id, c] : _colliders) {
        c->Comp->_record = nullptr;
        c->Comp->_world = nullptr;
    }
    for (auto& [id, b] : _bodies) {
        b->Comp->_record = nullptr;
        b->Comp->_world = nullptr;
    }
    // Bullet holds plain pointers to the objects, so they leave its world before their groups are
    // freed.
    for (auto& [key, g] : _groups)
        if (g->InWorld) _bullet.Remove(*g);
    _groups.clear(); // before the shapes the compounds point to
}

// Components

void ShapeGroups::AddCollider(Collider& comp) {
    // The record pointer doubles as the sign of being in the world, so adding a collider twice
    // does nothing.
    if (comp._record) return;
    auto rec = std::make_unique<ColliderRecord>();
    // Colliders, bodies and groups draw on one counter, so an id or serial is not handed out
    // twice.
    rec->Id = _nextId++;
    rec->Comp = &comp;
    rec->Obj = comp.GetGameObject();
    rec->Layer = rec->Obj->Layer;
    rec->Trigger = comp.IsTrigger;
    ColliderRecord& c = *rec;
    comp._record = rec.get();
    comp._world = &_owner;
    // The map owns the record through a pointer, so the address kept by the component and the
    // group survives a rehash.
    _colliders.emplace(c.Id, std::move(rec));
    Place(c);
}

// Frees the record last. Before that, the group's child list, the parked list and the component
// each drop their pointer to it.
void ShapeGroups::RemoveCollider(Collider& comp) {
    ColliderRecord* c = comp._record;
    if (!c) return;
    Detach(*c);
    Unpark(*c);
    comp._record = nullptr;
    comp._world = nullptr;
    _colliders.erase(c->Id);
}

void ShapeGroups::AddBody(RigidBody& comp) {
    if (comp._record) return;
    GameObject* obj = comp.GetGameObject();
    // The second component keeps a null record, so a later RemoveBody on it returns at once and
    // the first body stays registered.
    if (_bodyOf.count(obj)) {
        Log::Warning(obj->Name + ": a second RigidBody on one object is ignored");
        return;
    }
    auto rec = std::make_unique<BodyRecord>();
    rec->Id = _nextId++;
    rec->Comp = &comp;
    rec->Obj = obj;
    rec->Kinematic = comp.IsKinematic;
    // An unusable mass becomes 1 kg in the record; ApplyBodyFields later writes that value back to
    // the component.
    rec->Mass = IsPositive(comp.Mass) ? float(comp.Mass) : 1.0f;
    rec->UseGravity = comp.UseGravity;
    rec->Velocity = comp.Velocity;
    rec->AngularVelocity = comp.AngularVelocity;
    BodyRecord& b = *rec;
    comp._record = rec.get();
    comp._world = &_owner;
    _bodies.emplace(b.Id, std::move(rec));
    _bodyOf[obj] = &b;

    // A dynamic body gets its group at once, even without colliders, so it can fall and take
    // impulses. A kinematic body has no object of its own: Obtain makes a group when one of its
    // colliders needs it.
    if (!b.Kinematic) {
        Resolution r;
        r.Kind = GroupKind::Dynamic;
        r.Anchor = obj;
        r.DynamicBody = &b;
        r.Key = GroupKey{&b, false, -1};
        auto g = MakeGroup(r);
        b.Solid = g.get();
        Group& solid = *g;
        _groups.emplace(r.Key, std::move(g));
        // The centre of mass has to be known before PlaceDynamic, which offsets the Bullet object
        // by it. The group is not placed yet, so UpdateMass moves nothing here.
        UpdateMass(solid);
        PlaceDynamic(solid, WorldPlacement(*obj));
        btRigidBody& body = *solid.Object;
        body.setLinearVelocity(ToBt(b.Velocity));
        body.setAngularVelocity(ToBt(b.AngularVelocity));
        _bullet.Add(solid);
        solid.InWorld = true;
        Transform& t = obj->GetTransform();
        // Recorded as already written, so that the next ApplyBodyFields does not take the starting
        // placement for a teleport.
        b.WrittenPosition = t.LocalPosition();
        b.WrittenRotation = t.LocalRotation();
        b.WrittenParent = obj->Parent() ? IdentityOf(*obj->Parent()) : 0;
        _dynamic.push_back(&b);
        SortDynamic();
    }
    // Colliders at or below the object may now have a nearer body. Resolve finds it through
    // _bodyOf, so this comes after the registration above.
    RegroupAround(*obj, nullptr);
}

// The body leaves _bodyOf first, so that Resolve no longer finds it while its colliders are placed
// again. The record itself is erased last, because until then colliders and groups still point to
// it.
void ShapeGroups::RemoveBody(RigidBody& comp) {
    BodyRecord* b = comp._record;
    if (!b) return;
    _bodyOf.erase(b->Obj);
    _dynamic.erase(std::remove(_dynamic.begin(), _dynamic.end(), b), _dynamic.end());
    comp._record = nullptr;
    comp._world = nullptr;
    RegroupAround(*b->Obj, b);
    if (b->Solid) {
        // Its colliders have moved on; the body's own object stays where it is.
        Group& g = *b->Solid;
        b->Solid = nullptr;
        DropGroup(g);
    }
    _bodies.erase(b->Id);
}

void ShapeGroups::RegroupAround(const GameObject& obj, const BodyRecord* gone) {
    std::vector<ColliderRecord*> affected;
    for (auto& [id, c] : _colliders) {
        bool touched = IsAncestorOrSelf(obj, c->Obj);
        // A collider re-parented since the last sync is no longer below the object but still
        // refers to the body that is going. Without this test it would keep a pointer to a freed
        // record.
        if (gone && !touched)
            touched = c->Body == gone || (c->Owner && (c->Owner->DynamicBody == gone || c->Owner->Anchor == gone->Obj));
        if (touched) affected.push_back(c.get());
    }
    for (ColliderRecord* c : affected) Place(*c);
}

// Depth counts the ancestors: 0 for a root object, 2 for its grandchild. WriteBack needs parents
// first, because a child's local placement is derived from its parent's new one. The stable sort
// keeps bodies of equal depth in their previous order.
void ShapeGroups::SortDynamic() {
    for (BodyRecord* b : _dynamic) {
        b->Depth = 0;
        for (const GameObject* p = b->Obj->Parent(); p; p = p->Parent()) ++b->Depth;
    }
    std::stable_sort(_dynamic.begin(), _dynamic.end(),
                     [](const BodyRecord* a, const BodyRecord* b) { return a->Depth < b->Depth; });
}

// Membership

ShapeGroups::Resolution ShapeGroups::Resolve(const ColliderRecord& c, int layer, bool trigger) const {
    // Works out where a collider belongs without changing anything. Layer and trigger are passed
    // in because the record keeps the old values until Place has detached it.
    Resolution r;
    BodyRecord* nearest = nullptr;
    for (GameObject* p = c.Obj; p && !nearest; p = p->Parent())
        if (auto it = _bodyOf.find(p); it != _bodyOf.end()) nearest = it->second;
    r.Body = nearest;
    if (nearest && !nearest->Kinematic) {
        // A dynamic body's solids are the body; its triggers follow it.
        r.Kind = trigger ? GroupKind::Kinematic : GroupKind::Dynamic;
        r.Anchor = nearest->Obj;
        r.DynamicBody = nearest;
        // The solids of a body share one key whatever their layer, since the body is one Bullet
        // object; its triggers are split by layer. Solids on layers 3 and 5 give one group,
        // triggers on the same layers give two.
        r.Key = GroupKey{nearest, trigger, trigger ? layer : -1};
    } else if (nearest) {
        // Kinematic bodies under kinematic bodies move with the topmost one.
        GameObject* anchor = nearest->Obj;
        for (GameObject* p = anchor->Parent(); p; p = p->Parent()) {
            auto it = _bodyOf.find(p);
            if (it == _bodyOf.end()) continue;
            // A dynamic body ends the climb. With a kinematic body above a dynamic one above
            // another kinematic one, the lowest keeps itself as anchor. Objects without a body are
            // passed over.
            if (!it->second->Kinematic) break;
            anchor = p;
        }
        // The anchor may belong to a higher body, while r.Body still names the nearest one.
        r.Kind = GroupKind::Kinematic;
        r.Anchor = anchor;
        r.Key = GroupKey{anchor, trigger, layer};
    } else {
        r.Kind = GroupKind::Static;
        r.Anchor = c.Obj;
        r.Key = GroupKey{c.Obj, trigger, layer};
    }
    // The links from the collider's object up to the anchor, without the anchor itself; empty when
    // both are the same object. Relative compares them later to notice a re-parenting.
    for (GameObject* p = c.Obj; p && p != r.Anchor; p = p->Parent()) r.Chain.push_back(IdentityOf(*p));
    return r;
}

void ShapeGroups::Park(ColliderRecord& c) {
    if (std::find(_parked.begin(), _parked.end(), &c) == _parked.end()) _parked.push_back(&c);
}

void ShapeGroups::Unpark(ColliderRecord& c) {
    _parked.erase(std::remove(_parked.begin(), _parked.end(), &c), _parked.end());
}

// Brings a collider to where its current fields and ancestors put it, whether it is new, already
// placed or parked. If the group key is unchanged it is updated in place, which keeps its shape
// where possible; otherwise it is detached and attached to the group of the new key.
void ShapeGroups::Place(ColliderRecord& c) {
    ShapeDesc desc = c.Comp->Describe();
    if (!ShapeUsable(desc)) {
        // Set at run time to something Bullet cannot use: out of the world until fixed.
        Detach(c);
        Park(c);
        if (!c.WarnedShape)
            Log::Warning(c.Obj->Name +
                         ": collider size is not usable (zero, negative or not a number); it is left out of physics");
        c.WarnedShape = true;
        return;
    }
    Unpark(c);
    c.WarnedShape = false;
    int layer = c.Obj->Layer;
    bool trigger = c.Comp->IsTrigger;
    Resolution r = Resolve(c, layer, trigger);
    if (c.Owner && c.Owner->Key == r.Key) {
        // Same group: only the body it reports, or its place in the group, changed.
        Group& g = *c.Owner;
        // Counted out with the old body and in again with the new one, so that BodyCount stays
        // balanced.
        bool changed = CountChild(g, c, -1);
        c.Body = r.Body;
        // Relative checks the record's chain, so the new one has to be stored before the call
        // below.
        c.Chain = r.Chain;
        // The call stands to the left of the || so that it runs even when changed is already true.
        changed = CountChild(g, c, +1) || changed;
        if (changed && g.InWorld) _bullet.Refilter(g);
        Placement rel;
        if (Relative(c, g.Anchor, WorldPlacement(*g.Anchor), rel) && !(rel == c.Rel)) {
            c.Rel = rel;
            // Scale is built into the shape, so a new scale needs a new shape; a new position or
            // rotation only shifts the child inside the compound.
            if (rel.Scale != c.ShapeScale) {
                Rebuild(c);
            } else {
                g.Shape->updateChildTransform(c.Child, ChildTransform(g, c), true);
                if (g.Kind == GroupKind::Dynamic) UpdateMass(g);
            }
        }
        UpdateInner(g, c);
        return;
    }
    // Detach comes before the new layer is stored, because CountChild has to subtract from the
    // layer the collider was counted under.
    Detach(c);
    c.Layer = layer;
    c.Trigger = trigger;
    Group& g = Obtain(r);
    Attach(g, c, r);
}

Group& ShapeGroups::Obtain(const Resolution& r) {
    auto it = _groups.find(r.Key);
    // Solids of a dynamic body end here, since AddBody has already made their group.
    if (it != _groups.end()) return *it->second;
    auto g = MakeGroup(r);
    Group& ref = *g;
    _groups.emplace(r.Key, std::move(g));
    // Placed while still outside the Bullet world; Attach adds the group together with its first
    // child.
    PlaceGroup(ref, WorldPlacement(*ref.Anchor));
    return ref;
}

std::unique_ptr<Group> ShapeGroups::MakeGroup(const Resolution& r) {
    auto g = std::make_unique<Group>();
    g->Key = r.Key;
    g->Serial = _nextId++;
    g->Kind = r.Kind;
    g->Anchor = r.Anchor;
    g->DynamicBody = r.DynamicBody;
    g->Shape = std::make_unique<btCompoundShape>(true);
    float mass = g->Kind == GroupKind::Dynamic ? r.DynamicBody->Mass : 0.0f;
    // Mass 0 makes the object static for Bullet, and kinematic groups swap that flag below. The
    // inertia of a dynamic body stays zero until UpdateMass sets it.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, g->Shape.get(), btVector3(0, 0, 0));
    g->Object = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *g->Object;
    // ChildAt gets from a Bullet object back to its group through this pointer. The group lives on
    // the heap, so moving the unique_ptr into the map leaves the pointer valid.
    body.setUserPointer(g.get());
    int flags = body.getCollisionFlags();
    if (g->Kind == GroupKind::Kinematic)
        flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    if (g->Key.Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    if (g->Kind == GroupKind::Dynamic) {
        body.setDamping(0.0f, AngularDamping);
        body.setSleepingThresholds(SleepLinear, SleepAngular);
        // Bullet gives a body the world's gravity when it is added to the world, unless this flag
        // is set.
        if (!r.DynamicBody->UseGravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    // A trigger group holds a single layer, so one cell of the layer matrix decides whether its
    // children can touch each other. Triggers following a dynamic body are not tested among
    // themselves.
    g->SelfTest = g->Key.Trigger && !g->DynamicBody && _bullet.Layers().Touch(g->Key.Layer, g->Key.Layer);
    for (const GameObject* p = g->Anchor->Parent(); p; p = p->Parent()) g->AnchorChain.push_back(IdentityOf(*p));
    return g;
}

// Children still listed lose their owner but keep their shapes, which belong to the collider
// records. The erase destroys g, so callers must not use it afterwards.
void ShapeGroups::DropGroup(Group& g) {
    if (g.InWorld) _bullet.Remove(g);
    for (ColliderRecord* c : g.Children) {
        c->Owner = nullptr;
        c->Child = -1;
    }
    _groups.erase(g.Key);
}

// Adds or removes one collider in the group's summary, with delta +1 or -1. A layer's bit goes
// only with its last collider: of two on layer 4, the first to leave brings the count to 1 and the
// mask stays. The result is true only if a mask changed or BodyCount went between zero and
// non-zero, so callers can skip refiltering otherwise.
bool ShapeGroups::CountChild(Group& g, const ColliderRecord& c, int delta) {
    uint32_t mask = g.LayerMask, collide = g.CollideMask;
    bool anyBody = g.BodyCount > 0;
    if (c.Layer >= 0 && c.Layer < LayerMatrix::MaxLayers) {
        uint16_t& n = g.LayerCount[size_t(c.Layer)];
        n = uint16_t(int(n) + delta);
        if (n) g.LayerMask |= 1u << unsigned(c.Layer);
        else g.LayerMask &= ~(1u << unsigned(c.Layer));
    }
    if (c.Body) g.BodyCount += delta;
    if (g.LayerMask != mask) {
        g.CollideMask = 0;
        // The union of the matrix rows of the layers present: with layers 1 and 3 in the group,
        // row 1 combined with row 3.
        for (int l = 0; l < LayerMatrix::MaxLayers; ++l)
            if (g.LayerMask & (1u << unsigned(l))) g.CollideMask |= _bullet.Layers().Row(l);
    }
    return g.LayerMask != mask || g.CollideMask != collide || (g.BodyCount > 0) != anyBody;
}

// The order follows what each step reads: ChildTransform needs Desc and Rel, UpdateMass needs the
// child in the list, and UpdateInner needs it in the compound's tree.
void ShapeGroups::Attach(Group& g, ColliderRecord& c, const Resolution& r) {
    c.Body = r.Body;
    c.Chain = r.Chain;
    c.Desc = c.Comp->Describe();
    Relative(c, g.Anchor, WorldPlacement(*g.Anchor), c.Rel);
    c.ShapeScale = c.Rel.Scale;
    c.Shape = BuildShape(c.Desc, c.ShapeScale);
    c.Shape->setUserPointer(&c);
    c.Owner = &g;
    // The compound appends as well, so both lists give the child the same index. ChildAt and
    // RemoveChildAt depend on that match.
    c.Child = int(g.Children.size());
    g.Children.push_back(&c);
    g.Shape->addChildShape(ChildTransform(g, c), c.Shape.get());
    bool changed = CountChild(g, c, +1);
    // The child has been counted already, so a new group enters Bullet with its masks filled in. A
    // dynamic body's own group is in the world since AddBody and only needs refiltering.
    if (!g.InWorld) {
        _bullet.Add(g);
        g.InWorld = true;
    } else if (changed) {
        _bullet.Refilter(g);
    }
    if (g.Kind == GroupKind::Dynamic) {
        UpdateMass(g);
        g.Object->activate(true);
    }
    UpdateInner(g, c);
}

// Removing index 1 of four moves child 3 to index 1. The removed record keeps its old Child value,
// which Detach and Rebuild both overwrite.
void ShapeGroups::RemoveChildAt(Group& g, int index) {
    g.Shape->removeChildShapeByIndex(index);
    // The compound moved its last child into the gap; mirror that.
    g.Children[size_t(index)] = g.Children.back();
    g.Children[size_t(index)]->Child = index;
    g.Children.pop_back();
}

void ShapeGroups::Detach(ColliderRecord& c) {
    if (!c.Owner) return;
    Group& g = *c.Owner;
    // The compound holds only a plain pointer to the shape, so the child is taken out before the
    // shape is freed below.
    RemoveChildAt(g, c.Child);
    RemoveInner(g, c.Id);
    bool changed = CountChild(g, c, -1);
    c.Owner = nullptr;
    c.Child = -1;
    c.Shape.reset();
    // An empty static or kinematic group is dropped, and g is gone after that. A dynamic body
    // without colliders is still simulated, so its group stays until RemoveBody.
    if (g.Children.empty() && g.Kind != GroupKind::Dynamic) {
        DropGroup(g);
        return;
    }
    if (changed && g.InWorld) _bullet.Refilter(g);
    if (g.Kind == GroupKind::Dynamic) {
        UpdateMass(g);
        g.Object->activate(true);
    }
}

// Overlaps inside a group

void ShapeGroups::RemoveInner(Group& g, uint64_t id) {
    g.Inner.erase(
        std::remove_if(g.Inner.begin(), g.Inner.end(), [id](const auto& p) { return p.first == id || p.second == id; }),
        g.Inner.end());
}

// Finds afresh what this collider touches within its own group; pairs between other children are
// left as they are.
void ShapeGroups::UpdateInner(Group& g, ColliderRecord& c) {
    RemoveInner(g, c.Id);
    if (!g.SelfTest || !g.Shape->getDynamicAabbTree()) return;
    // Children of one compound never meet in Bullet's narrowphase, and they keep
    // their places within the group, so their overlaps are found here, once per move.
    btTransform tc = ChildTransform(g, c);
    btVector3 lo, hi;
    c.Shape->getAabb(tc, lo, hi);
    struct Collect : btDbvt::ICollide {
        std::vector<int> Hits;
        void Process(const btDbvtNode* leaf) override { Hits.push_back(leaf->dataAsInt); }
    } collect;
    const btDbvt* tree = g.Shape->getDynamicAabbTree();
    // A coarse search first: the tree returns the children whose boxes meet this one's. Box and
    // tree are both in the group's frame, and each leaf carries its child index.
    tree->collideTV(tree->m_root, btDbvtVolume::FromMM(lo, hi), collect);
    // Two temporary objects pose the shapes in the group's frame; only their placement relative to
    // each other matters for the test.
    btCollisionObject a, b;
    a.setCollisionShape(c.Shape.get());
    a.setWorldTransform(tc);
    for (int index : collect.Hits) {
        if (index < 0 || size_t(index) >= g.Children.size()) continue;
        ColliderRecord& d = *g.Children[size_t(index)];
        // The collider is in the tree itself and so turns up among its own hits.
        if (&d == &c || !CollidersMayTouch(_bullet.Layers(), c, d)) continue;
        b.setCollisionShape(d.Shape.get());
        b.setWorldTransform(ChildTransform(g, d));
        TouchResult touch;
        _bullet.World().contactPairTest(&a, &b, touch);
        // The smaller id goes first, so a pair has one form whichever collider moved. The
        // collider's earlier pairs were removed above, so none is listed twice.
        if (touch.Touching) g.Inner.emplace_back(std::min(c.Id, d.Id), std::max(c.Id, d.Id));
    }
}

// Lookups

const ColliderRecord* ShapeGroups::FindCollider(uint64_t id) const {
    auto it = _colliders.find(id);
    return it == _colliders.end() ? nullptr : it->second.get();
}

const ColliderRecord* ShapeGroups::ChildAt(const btCollisionObject* object, int index) const {
    auto* g = static_cast<const Group*>(object->getUserPointer());
    if (!g || index < 0 || size_t(index) >= g->Children.size()) return nullptr;
    return g->Children[size_t(index)];
}

} // namespace bw
