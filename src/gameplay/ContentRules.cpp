/*
 * Checks knife, target and wheel-material templates for the tags, components, children and layers
 * the game relies on. Each check returns the text of the first breach it meets, or an empty string
 * when the template passes, and it changes nothing on the template. The template checks take the
 * layer names and the touch matrix as arguments. The callbacks built at the end are what fetch
 * them from the running engine, each time a template is checked. Within a check the order matters,
 * since later tests use components and children that earlier ones have proved present.
 */
#include "gameplay/ContentRules.h"

#include <fmt/format.h>

#include "gameplay/HitRegister.h"
#include "gameplay/Reparent.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConvexCollider.h"
#include "platform/physics/LayerMatrix.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/TweenComponent.h"
#include "services/LeaderBoardId.h"

namespace bladewheel {
namespace {

std::string LayerName(int layer, const std::vector<std::string>& names) {
    return layer >= 0 && size_t(layer) < names.size() ? names[size_t(layer)] : fmt::format("#{}", layer);
}

// Looks at direct children only. With duplicate names the first child wins, and null means there
// is none.
const bw::GameObject* ChildNamed(const bw::GameObject& o, const std::string& name) {
    for (int i = 0; i < o.ChildCount(); ++i)
        if (o.Child(i)->Name == name) return o.Child(i);
    return nullptr;
}

// The objects of a tree carrying a HitRegister.
void HitParts(const bw::GameObject& o, std::vector<const bw::GameObject*>& out) {
    // The object goes in before its children, so the root itself can be a hit part and breaches
    // are reported in tree order.
    if (o.GetComponent<HitRegister>()) out.push_back(&o);
    for (int i = 0; i < o.ChildCount(); ++i) HitParts(*o.Child(i), out);
}

std::string ThrowTweenBreach(const bw::GameObject& root) {
    auto* tween = root.GetComponent<bw::TweenComponent>();
    if (!tween || tween->Tweens.empty()) return "a knife needs a Tween on its root holding the throw";
    // The first tween in the list counts as the throw, so the order of the tweens on the knife
    // matters. The later ones are tested only for AutoPlay.
    const bw::TweenDef& the = tween->Tweens.front().Def;
    if (the.Property != bw::TweenProperty::PositionY || !the.World)
        return "the knife's throw tween must move the world PositionY";
    for (const bw::TweenRun& run : tween->Tweens)
        if (run.Def.AutoPlay) return "the knife's tweens must not play by themselves (the launcher plays the throw)";
    // One matching binding is enough, and others may stand beside it. The component and method are
    // compared as text, so renaming either in the code means changing these strings too.
    for (const bw::EventBinding& b : the.OnComplete.Bindings)
        if (b.Target.Get() == &root && b.ComponentType == "Reparent" && b.Method == "ReparentGameObject") return {};
    return "the throw tween's OnComplete must call ReparentGameObject of the knife's own Reparent";
}

} // namespace

std::string KnifeRuleBreach(const bw::GameObject& root, const std::vector<std::string>& layerNames,
                            const bw::LayerMatrix& layers) {
    if (root.Tag != "Knife") return "a knife template's root must carry the tag \"Knife\" (found \"" + root.Tag + "\")";
    if (std::string t = ThrowTweenBreach(root); !t.empty()) return t;
    auto* reparent = root.GetComponent<Reparent>();
    if (!reparent || reparent->ParentName != "Wheel")
        return "a knife needs a Reparent on its root with ParentName \"Wheel\"";
    auto* body = root.GetComponent<bw::BoxCollider>();
    if (!body || LayerName(root.Layer, layerNames) != "KnifeBody")
        return "a knife needs a BoxCollider on its root, on the layer \"KnifeBody\"";
    // A knife without children passes. Otherwise only child 0 is looked at, so putting another
    // child in front of it can break the rule.
    if (root.ChildCount() > 0 && !root.Child(0)->GetComponent<bw::TweenComponent>())
        return "a knife's first child needs a Tween (the punch the launcher starts with the throw)";

    std::vector<const bw::GameObject*> hits;
    HitParts(root, hits);
    if (hits.empty()) return "a knife needs a HitRegister on itself or one of its parts";
    for (const bw::GameObject* part : hits) {
        bool trigger = false;
        // One trigger among several colliders is enough, but it must sit on the same object as the
        // HitRegister, as must the RigidBody.
        for (bw::Collider* c : part->GetComponents<bw::Collider>()) trigger = trigger || c->IsTrigger;
        auto* rigid = part->GetComponent<bw::RigidBody>();
        if (!trigger || !rigid || !rigid->IsKinematic)
            return "the knife's HitRegister part \"" + part->Name +
                   "\" needs a trigger collider and a kinematic RigidBody";
        if (LayerName(part->Layer, layerNames) != "KnifeHit")
            return "the knife's HitRegister part \"" + part->Name + "\" must be on the layer \"KnifeHit\"";
        // In flight the hit part meets stuck knives only; once stuck (Reparent moves it), knives in flight only.
        const std::string stuckName = Reparent::StuckLayer;
        // Stays -1 when no layer has the name, which must be refused before the value is used as
        // an index into the matrix.
        int stuck = -1;
        for (int i = 0; i < int(layerNames.size()); ++i)
            if (layerNames[size_t(i)] == stuckName) stuck = i;
        if (stuck < 0) return "the physics settings need the layer \"" + stuckName + "\" (stuck knives' hit parts)";
        if (!layers.Touch(part->Layer, stuck))
            return "the layer \"KnifeHit\" must meet \"" + stuckName + "\" (a knife in flight hits the stuck ones)";
        // Both layers are tested against every named layer, themselves included. With KnifeHit at
        // 8 and the stuck layer at 9, only the pair 8-9 is skipped: at 8 the first test refuses
        // KnifeHit touching itself, and at 9 the second refuses stuck parts touching each other.
        for (int other = 0; other < int(layerNames.size()); ++other) {
            if (other != stuck && layers.Touch(part->Layer, other))
                return "the layer \"KnifeHit\" must meet only \"" + stuckName + "\", not \"" +
                       layerNames[size_t(other)] + "\"";
            if (other != part->Layer && layers.Touch(stuck, other))
                return "the layer \"" + stuckName + "\" must meet only \"KnifeHit\", not \"" +
                       layerNames[size_t(other)] + "\"";
        }
    }
    return {};
}

std::string TargetRuleBreach(const bw::GameObject& root, const std::vector<std::string>& layerNames) {
    if (root.Tag != "Target")
        return "a target template's root must carry the tag \"Target\" (found \"" + root.Tag + "\")";
    auto* id = root.GetComponent<LeaderBoardId>();
    if (!id || id->Id.empty()) return "a target needs a LeaderBoardId on its root naming its leaderboard";
    if (!ChildNamed(root, "Model")) return "a target needs a direct child \"Model\" (the intact model)";
    const bw::GameObject* fractured = ChildNamed(root, "Fractured");
    if (!fractured) return "a target needs a direct child \"Fractured\" (the pieces it bursts into)";
    // This reads the child's own active flag, so an inactive parent does not make up for it.
    if (fractured->ActiveSelf()) return "the target's \"Fractured\" child must start inactive";
    if (fractured->ChildCount() == 0) return "the target's \"Fractured\" child holds no pieces";
    // Only direct children count as pieces; anything nested deeper is not examined.
    for (int i = 0; i < fractured->ChildCount(); ++i) {
        const bw::GameObject& piece = *fractured->Child(i);
        auto* rigid = piece.GetComponent<bw::RigidBody>();
        // A kinematic body is refused because forces and gravity do not move it, so the piece
        // would not fly off.
        if (!piece.GetComponent<bw::MeshRenderer>() || !piece.GetComponent<bw::ConvexCollider>() || !rigid ||
            rigid->IsKinematic)
            return "the burst piece \"" + piece.Name +
                   "\" needs a MeshRenderer, a ConvexCollider and a dynamic RigidBody";
        if (LayerName(piece.Layer, layerNames) != "Pieces")
            return "the burst piece \"" + piece.Name + "\" must be on the layer \"Pieces\"";
    }
    return {};
}

std::string WheelMaterialRuleBreach(const bw::Material& material) {
    // Tests only that each property exists, in this order, and names the first one missing.
    for (const char* p : {"_ColorR", "_ColorG", "_ColorB"})
        if (!material.HasProperty(p)) return std::string("a wheel material needs the colour property \"") + p + "\"";
    return {};
}

CatalogueRules GameCatalogueRules() {
    // The layers come from the running engine: its physics world, else the content's own settings.
    auto layers = [] {
        // Runs anew for each knife checked, so it follows the engine's current state; without a
        // physics world the settings are loaded again each time. If that load fails, the all-touch
        // matrix makes the "must meet only" tests refuse the knife rather than let it through
        // unchecked.
        bw::Engine& engine = bw::Engine::Get();
        if (auto* physics = engine.GetSystem<bw::PhysicsWorld>()) return physics->Layers();
        auto loaded = bw::LayerMatrix::Load(engine.GetAssets(), engine.LayerNames());
        return loaded ? loaded.Value() : bw::LayerMatrix::AllTouch();
    };
    return CatalogueRules{
        .WheelMaterial = [](const bw::Material& m) { return WheelMaterialRuleBreach(m); },
        .Knife =
            [layers](const bw::GameObject& root) {
                return KnifeRuleBreach(root, bw::Engine::Get().LayerNames(), layers());
            },
        .Target = [](const bw::GameObject& root) { return TargetRuleBreach(root, bw::Engine::Get().LayerNames()); },
        .RequireItems = true,
    };
}

} // namespace bladewheel
