// ShapeGroups, per step: following objects before a step, writing dynamic
// bodies back after it, shapes, centres of mass and body fields.
#include "platform/physics/ShapeGroups.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/ShapeFactory.h"

namespace bw {

// Placement

bool ShapeGroups::Relative(const ColliderRecord& c, const GameObject* anchor, const Placement& anchorWorld,
                           Placement& out) const {
    // Composes the local placements from the collider's object up to the anchor, without the
    // anchor's own. When the links differ from the stored chain it returns false and leaves out
    // untouched, which tells SyncGroup to regroup the collider.
    Placement acc;
    const GameObject* o = c.Obj;
    size_t i = 0;
    while (o != anchor) {
        // The chain between collider and anchor is checked link by link, so a
        // re-parenting anywhere in between is noticed by the same walk.
        if (!o || i >= c.Chain.size() || IdentityOf(*o) != c.Chain[i]) return false;
        acc = Compose(LocalPlacement(*o), acc);
        o = o->Parent();
        ++i;
    }
    // Arriving at the anchor with links left over means the object now sits higher up, which also
    // counts as a re-parenting.
    if (i != c.Chain.size()) return false;
    // The Bullet object carries only the anchor's position and rotation, so its scale is applied
    // here. With anchor scale 2, a child 3 m away at scale 0.5 gets position 6 and scale 1.
    out.Position = anchorWorld.Scale * acc.Position;
    out.Rotation = glm::normalize(acc.Rotation);
    out.Scale = anchorWorld.Scale * acc.Scale;
    return true;
}

btTransform ShapeGroups::ChildTransform(const Group& g, const ColliderRecord& c) const {
    Vec3 pos = c.Rel.Position + c.Rel.Rotation * ShapeOffset(c.Desc, c.Rel.Scale);
    // The Bullet frame of a dynamic body has its origin at the centre of mass. With Com at (0, 1,
    // 0), a shape at (0, 1, 0) lands on the origin.
    if (g.Kind == GroupKind::Dynamic) pos -= g.Com;
    return ToBt(pos, c.Rel.Rotation);
}

void ShapeGroups::PlaceGroup(Group& g, const Placement& anchorWorld) {
    if (g.Placed && anchorWorld == g.AnchorWorld) return;
    btTransform t = ToBt(anchorWorld.Position, anchorWorld.Rotation);
    g.Object->setWorldTransform(t);
    // A kinematic group's move over the step becomes its velocity (Bullet derives it
    // from the previous placement); a static collider is simply put somewhere else.
    if (g.Kind == GroupKind::Static || !g.Placed) g.Object->setInterpolationWorldTransform(t);
    g.AnchorWorld = anchorWorld;
    g.Placed = true;
}

// Puts a dynamic body down at its object's placement. Both transforms are set so that Bullet does
// not interpolate across the jump; the velocities are left as they are. WriteBack does the reverse
// calculation.
void ShapeGroups::PlaceDynamic(Group& g, const Placement& objectWorld) {
    btTransform t = ToBt(objectWorld.Position + objectWorld.Rotation * g.Com, objectWorld.Rotation);
    g.Object->setWorldTransform(t);
    g.Object->setInterpolationWorldTransform(t);
    g.AnchorWorld = objectWorld;
    g.Placed = true;
}

// Makes a new shape after a change of fields or scale while the collider stays in its group, so
// the layer counts need no update. The caller has already stored the new Rel. Unlike Place, it
// does not park a collider whose description is unusable.
void ShapeGroups::Rebuild(ColliderRecord& c) {
    ShapeDesc desc = c.Comp->Describe();
    if (!ShapeUsable(desc)) {
        if (!c.WarnedShape)
            Log::Warning(c.Obj->Name +
                         ": collider size is not usable (zero, negative or not a number); it keeps its previous shape");
        c.WarnedShape = true;
        return;
    }
    c.WarnedShape = false;
    Group& g = *c.Owner;
    // Assigning c.Shape below frees the old shape, so the compound has to let go of it first. The
    // new one goes to the end of the list, which can change the index of another child.
    RemoveChildAt(g, c.Child);
    c.Desc = desc;
    c.ShapeScale = c.Rel.Scale;
    c.Shape = BuildShape(c.Desc, c.ShapeScale);
    c.Shape->setUserPointer(&c);
    c.Child = int(g.Children.size());
    g.Children.push_back(&c);
    g.Shape->addChildShape(ChildTransform(g, c), c.Shape.get());
    if (g.Kind == GroupKind::Dynamic) {
        UpdateMass(g);
        g.Object->activate(true);
    }
    UpdateInner(g, c);
}

// Brings the centre of mass, child transforms, inertia and gravity of a dynamic group in line with
// its children and mass. It has to follow any change to either.
void ShapeGroups::UpdateMass(Group& g) {
    g.MassDirty = false;
    if (g.Kind != GroupKind::Dynamic) return;
    BodyRecord& b = *g.DynamicBody;
    btRigidBody& body = *g.Object;
    // The centre of mass is the volume-weighted centre of the shapes.
    Vec3 weighted{0.0f};
    float volume = 0;
    for (const ColliderRecord* c : g.Children) {
        float v = ShapeVolume(c->Desc, c->Rel.Scale);
        Vec3 centre = c->Rel.Position +
                      c->Rel.Rotation * (ShapeOffset(c->Desc, c->Rel.Scale) + ShapeCentroid(c->Desc, c->Rel.Scale));
        weighted += v * centre;
        volume += v;
    }
    // Volumes of 1 at x = 0 and 3 at x = 4 give (0 + 12) / 4 = 3. Without shapes the centre is the
    // object's origin.
    Vec3 com = volume > 0 ? weighted / volume : Vec3(0.0f);
    Vec3 oldCom = g.Com;
    g.Com = com;
    // Child transforms are relative to the centre of mass, so all of them are written again once
    // it is set. The false flag leaves the bounding box to the single call below.
    for (const ColliderRecord* c : g.Children) g.Shape->updateChildTransform(c->Child, ChildTransform(g, *c), false);
    g.Shape->recalculateLocalAabb();

    btVector3 inertia(b.Mass / 6, b.Mass / 6, b.Mass / 6); // a 1 m cube when there is no shape
    // Bullet takes a compound's inertia from its bounding box, which would make a lone sphere turn
    // like a box. A single child is therefore asked directly.
    if (g.Children.size() == 1) g.Children[0]->Shape->calculateLocalInertia(b.Mass, inertia);
    else if (!g.Children.empty()) g.Shape->calculateLocalInertia(b.Mass, inertia);
    body.setMassProps(b.Mass, inertia);
    body.updateInertiaTensor();
    // Bullet keeps gravity as a force, mass times acceleration, so it is set again after the mass.
    body.setGravity(b.UseGravity ? ToBt(_gravity) : btVector3(0, 0, 0));
    if (g.Placed && com != oldCom) {
        // The object stays where it is; the body's frame moves to the new centre.
        const btTransform& t = body.getWorldTransform();
        Quat rot = FromBt(t.getRotation());
        // With no rotation, a body at (0, 5, 0) and an old centre of (0, 1, 0), the object is at
        // (0, 4, 0). A new centre of (0, 2, 0) then puts the body at (0, 6, 0).
        Placement obj{FromBt(t.getOrigin()) - rot * oldCom, rot, Vec3(1.0f)};
        PlaceDynamic(g, obj);
    }
}

// Bodies

void ShapeGroups::ApplyBodyFields(BodyRecord& b) {
    // Compares each field with the value last seen in the record and passes on only the
    // differences. WriteBack updates both sides, so results of the simulation are not mistaken for
    // changes made by game code.
    RigidBody& rb = *b.Comp;
    Group& g = *b.Solid;
    btRigidBody& body = *g.Object;
    float mass = rb.Mass;
    if (mass != b.Mass) {
        if (IsPositive(mass)) {
            b.Mass = mass;
            UpdateMass(g);
        } else {
            Log::Warning(b.Obj->Name + ": RigidBody.Mass must be greater than 0; keeping " + std::to_string(b.Mass));
            rb.Mass = b.Mass;
        }
    }
    if (rb.UseGravity != b.UseGravity) {
        b.UseGravity = rb.UseGravity;
        int flags = body.getFlags();
        body.setFlags(b.UseGravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY));
        body.setGravity(b.UseGravity ? ToBt(_gravity) : btVector3(0, 0, 0));
        // A sleeping body would ignore the new setting, so it is woken; the changes below do the
        // same.
        body.activate(true);
    }
    // Game code that moves a dynamic body's object teleports the body there.
    const Transform& t = b.Obj->GetTransform();
    uint64_t parent = b.Obj->Parent() ? IdentityOf(*b.Obj->Parent()) : 0;
    // Local values are compared, so a parent that moves does not teleport the body, while a new
    // parent does. The exact comparison works because WriteBack stored what it read back from the
    // same transform.
    if (t.LocalPosition() != b.WrittenPosition || t.LocalRotation() != b.WrittenRotation || parent != b.WrittenParent) {
        PlaceDynamic(g, WorldPlacement(*b.Obj));
        b.WrittenPosition = t.LocalPosition();
        b.WrittenRotation = t.LocalRotation();
        b.WrittenParent = parent;
        body.activate(true);
    }
    if (rb.Velocity != b.Velocity) {
        body.setLinearVelocity(ToBt(rb.Velocity));
        b.Velocity = rb.Velocity;
        body.activate(true);
    }
    if (rb.AngularVelocity != b.AngularVelocity) {
        body.setAngularVelocity(ToBt(rb.AngularVelocity));
        b.AngularVelocity = rb.AngularVelocity;
        body.activate(true);
    }
    // Comes last so that a spin assigned by game code just above is capped as well.
    CapSpin(b);
}

void ShapeGroups::CapSpin(BodyRecord& b) {
    if (!b.Solid) return;
    float cap = b.Comp->MaxAngularVelocity;
    if (!IsPositive(cap)) return;
    btRigidBody& body = *b.Solid->Object;
    btVector3 w = body.getAngularVelocity();
    float speed = w.length();
    // Shortens the spin and keeps its axis: 10 rad/s with a cap of 7 is multiplied by 0.7. The
    // speed is above a positive cap here, so the division cannot be by zero.
    if (speed > cap) body.setAngularVelocity(w * (cap / speed));
}

void ShapeGroups::MirrorVelocity(BodyRecord& b) {
    if (!b.Solid) return;
    btRigidBody& body = *b.Solid->Object;
    // Record and component get the same value; otherwise ApplyBodyFields would see a difference
    // and set the velocity again.
    b.Velocity = b.Comp->Velocity = FromBt(body.getLinearVelocity());
    b.AngularVelocity = b.Comp->AngularVelocity = FromBt(body.getAngularVelocity());
}

btRigidBody* ShapeGroups::SimulatedBody(const BodyRecord& b) const { return b.Solid ? b.Solid->Object.get() : nullptr; }

Vec3 ShapeGroups::CenterOfMass(const BodyRecord& b) const {
    // The origin of the Bullet object is the centre of mass. A kinematic body has no such object
    // and reports its object's position.
    if (b.Solid) return FromBt(b.Solid->Object->getCenterOfMassPosition());
    return WorldPlacement(*b.Obj).Position;
}

void ShapeGroups::SetGravity(Vec3 gravity) {
    _gravity = gravity;
    // Bodies are in this list only while they have a Solid. Those added later take the new gravity
    // from UpdateMass.
    for (BodyRecord* b : _dynamic) {
        b->Solid->Object->setGravity(b->UseGravity ? ToBt(gravity) : btVector3(0, 0, 0));
        b->Solid->Object->activate(true);
    }
}

// The step

void ShapeGroups::SyncGroup(Group& g, std::vector<ColliderRecord*>& regroup, std::vector<ColliderRecord*>& rebuild) {
    // The anchor's own place in the hierarchy decides which group its colliders
    // belong to (a kinematic body above it, a dynamic one): re-parented, they regroup.
    Placement world = LocalPlacement(*g.Anchor);
    size_t i = 0;
    bool sameChain = true;
    // One walk does two jobs: it compares the ancestors with the stored chain and composes the
    // anchor's world placement.
    for (const GameObject* p = g.Anchor->Parent(); p; p = p->Parent(), ++i) {
        if (i >= g.AnchorChain.size() || IdentityOf(*p) != g.AnchorChain[i]) sameChain = false;
        world = Compose(LocalPlacement(*p), world);
    }
    world.Rotation = glm::normalize(world.Rotation);
    // The count catches a chain that became shorter. A dynamic group is left out because its
    // anchor is its own body, whatever is above it.
    if ((!sameChain || i != g.AnchorChain.size()) && g.Kind != GroupKind::Dynamic) {
        // Those whose group stays the same find it placed and its chain current.
        g.AnchorChain.clear();
        for (const GameObject* p = g.Anchor->Parent(); p; p = p->Parent()) g.AnchorChain.push_back(IdentityOf(*p));
        PlaceGroup(g, world);
        for (ColliderRecord* c : g.Children) regroup.push_back(c);
        return;
    }
    bool moved = false;
    // Each child is regrouped, rebuilt, shifted in place or left alone. The first two are only
    // noted here, since Place and Rebuild change the list this loop is walking.
    for (ColliderRecord* c : g.Children) {
        if (c->Obj->Layer != c->Layer || c->Comp->IsTrigger != c->Trigger) {
            regroup.push_back(c);
            continue;
        }
        Placement rel;
        if (!Relative(*c, g.Anchor, world, rel)) {
            regroup.push_back(c);
            continue;
        }
        if (!(c->Comp->Describe() == c->Desc) || rel.Scale != c->ShapeScale) {
            // Rebuild takes the new scale from Rel, so it is stored first.
            c->Rel = rel;
            rebuild.push_back(c);
            continue;
        }
        if (!(rel == c->Rel)) {
            c->Rel = rel;
            g.Shape->updateChildTransform(c->Child, ChildTransform(g, *c), false);
            UpdateInner(g, *c);
            moved = true;
        }
    }
    if (moved) {
        g.Shape->recalculateLocalAabb();
        if (g.Kind == GroupKind::Dynamic) {
            // The mass is worked out at the end of SyncBeforeStep, so several moved children cost
            // one calculation.
            g.MassDirty = true;
            g.Object->activate(true);
        }
    }
    // A dynamic group is moved by Bullet, and by ApplyBodyFields when its object was teleported.
    if (g.Kind != GroupKind::Dynamic) PlaceGroup(g, world);
}

void ShapeGroups::SyncBeforeStep() {
    // A body switched between kinematic and dynamic is made anew.
    std::vector<RigidBody*> switched;
    // Collected first, because RemoveBody and AddBody change the map being walked.
    for (auto& [id, b] : _bodies)
        if (b->Comp->IsKinematic != b->Kinematic) switched.push_back(b->Comp);
    for (RigidBody* rb : switched) {
        RemoveBody(*rb);
        AddBody(*rb);
    }
    // Teleports and field changes reach the bodies before the groups are compared with the scene.
    for (BodyRecord* b : _dynamic) ApplyBodyFields(*b);

    std::vector<Group*> groups = GroupsInOrder();
    std::vector<ColliderRecord*> regroup, rebuild;
    // SyncGroup neither creates nor drops a group, so these pointers hold for the whole loop. The
    // calls to Place further down can do both, which is why the last loop asks for the list again.
    for (Group* g : groups) SyncGroup(*g, regroup, rebuild);
    for (ColliderRecord* c : rebuild)
        if (c->Owner) Rebuild(*c);
    for (ColliderRecord* c : regroup) Place(*c);
    if (!_parked.empty()) {
        // A copy, because Place takes colliders off the parked list while this loop runs. Those
        // still unusable are skipped and stay parked.
        std::vector<ColliderRecord*> parked = _parked;
        for (ColliderRecord* c : parked)
            if (ShapeUsable(c->Comp->Describe())) Place(*c);
    }
    for (Group* g : GroupsInOrder())
        if (g->MassDirty) UpdateMass(*g);
}

std::vector<Group*> ShapeGroups::GroupsInOrder() const {
    std::vector<Group*> groups;
    groups.reserve(_groups.size());
    for (auto& [key, g] : _groups) groups.push_back(g.get());
    // The map is keyed by addresses: walk it in creation order instead, so that
    // bodies reach Bullet in the same order in every run (and a run replays).
    std::sort(groups.begin(), groups.end(), [](const Group* a, const Group* b) { return a->Serial < b->Serial; });
    return groups;
}

void ShapeGroups::WriteBack() {
    // Objects may have been re-parented since the last sort, and a child written before its parent
    // would end up in the wrong place.
    SortDynamic();
    for (BodyRecord* b : _dynamic) {
        btRigidBody& body = *b->Solid->Object;
        // Capped before it is mirrored, so the component shows the capped spin.
        CapSpin(*b);
        MirrorVelocity(*b);
        // Sleeping bodies are written too: their objects keep their world placement
        // however their parents move.
        const btTransform& t = body.getWorldTransform();
        Quat rot = glm::normalize(FromBt(t.getRotation()));
        // The Bullet origin is the centre of mass; taking off the rotated offset gives the
        // object's position.
        Vec3 pos = FromBt(t.getOrigin()) - rot * b->Solid->Com;
        Transform& tr = b->Obj->GetTransform();
        tr.SetPosition(pos);
        tr.SetRotation(rot);
        // Read back as local values after the world placement is set, because these are what
        // ApplyBodyFields compares before the next step.
        b->WrittenPosition = tr.LocalPosition();
        b->WrittenRotation = tr.LocalRotation();
        b->WrittenParent = b->Obj->Parent() ? IdentityOf(*b->Obj->Parent()) : 0;
    }
}

} // namespace bw
