#include "platform/physics/BulletWorld.h"

#include <cassert>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

namespace bw {
namespace {

// Bullet's compound callbacks are process-wide function pointers; they read the
// layer matrix of the world that is stepping (one world exists at a time).
const LayerMatrix* g_layers = nullptr;

// A shape without a record, or a call while no world exists, refuses the pair.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    auto* ra = static_cast<const ColliderRecord*>(a->getUserPointer());
    auto* rb = static_cast<const ColliderRecord*>(b->getUserPointer());
    if (!ra || !rb || !g_layers) return false;
    return CollidersMayTouch(*g_layers, *ra, *rb);
}

class GroupFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        auto* g0 = static_cast<const Group*>(o0->getUserPointer());
        auto* g1 = static_cast<const Group*>(o1->getUserPointer());
        return g0 && g1 && GroupsMayTouch(*g0, *g1);
    }
};

} // namespace

// The trigger rule comes before the solid rule because it accepts kinematic bodies. A kinematic
// trigger against a body-less solid gives true; make that trigger solid and the last line gives
// false, since neither side moves dynamically.
bool CollidersMayTouch(const LayerMatrix& layers, int layerA, bool triggerA, const BodyRecord* bodyA, int layerB,
                       bool triggerB, const BodyRecord* bodyB) {
    if (bodyA && bodyA == bodyB) return false;
    if (!layers.Touch(layerA, layerB)) return false;
    if (triggerA || triggerB) return bodyA || bodyB;
    return (bodyA && !bodyA->Kinematic) || (bodyB && !bodyB->Kinematic);
}

bool CollidersMayTouch(const LayerMatrix& layers, const ColliderRecord& a, const ColliderRecord& b) {
    return CollidersMayTouch(layers, a.Layer, a.Trigger, a.Body, b.Layer, b.Trigger, b.Body);
}

// Coarser than CollidersMayTouch: a pass only lets the pair through to the check on single
// children.
bool GroupsMayTouch(const Group& a, const Group& b) {
    if (&a == &b) return false;
    if (a.DynamicBody && a.DynamicBody == b.DynamicBody) return false;
    if (!(a.LayerMask & b.CollideMask)) return false;
    if (a.Key.Trigger || b.Key.Trigger) return a.BodyCount > 0 || b.BodyCount > 0;
    return a.Kind == GroupKind::Dynamic || b.Kind == GroupKind::Dynamic;
}

BulletWorld::BulletWorld(Vec3 gravity, const LayerMatrix& layers) : _layers(layers) {
    assert(!g_layers && "only one PhysicsWorld may exist at a time: destroy the previous engine first");
    // Bullet's default pools hold 4,096 contact manifolds and pair algorithms (3.6 MB,
    // mostly never touched); a burst and a knife in flight need a few dozen. Past the
    // pool Bullet allocates from the heap, so a busier moment is slower, never wrong.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    _config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    _dispatcher = std::make_unique<btCollisionDispatcher>(_config.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world =
        std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(), _config.get());
    _world->setGravity(ToBt(gravity));
    _filter = std::make_unique<GroupFilter>();
    _world->getPairCache()->setOverlapFilterCallback(_filter.get());
    g_layers = &_layers;
    gCompoundChildShapePairCallback = ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = ChildPairAllowed;
}

// The world is reset by hand because _filter is declared after it and would otherwise be destroyed
// first, while the world's pair cache still points to it.
BulletWorld::~BulletWorld() {
    // Groups remove their objects before the world goes (ShapeGroups' destructor).
    _world.reset();
    g_layers = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
}

// The activation state is forced after addRigidBody, which would otherwise overwrite it for static
// objects.
void BulletWorld::Add(Group& g) {
    btRigidBody& body = *g.Object;
    _world->addRigidBody(&body);
    // Static groups stay awake so that overlaps with resting bodies keep being
    // examined (Bullet would put a static object to sleep).
    if (g.Kind == GroupKind::Static) body.forceActivationState(ACTIVE_TAG);
    else if (g.Kind == GroupKind::Kinematic) body.forceActivationState(DISABLE_DEACTIVATION);
}

void BulletWorld::Remove(Group& g) { _world->removeRigidBody(g.Object.get()); }

// Removing the object drops its cached pairs, and adding it asks GroupFilter again. The activation
// state is carried across, so a resting body is not woken and a static one stays awake.
void BulletWorld::Refilter(Group& g) {
    int state = g.Object->getActivationState();
    _world->removeRigidBody(g.Object.get());
    _world->addRigidBody(g.Object.get());
    g.Object->forceActivationState(state);
}

} // namespace bw
