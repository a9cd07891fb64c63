/*
 * Turns JSON documents into trees of GameObjects or into data assets, and copies such trees.
 * BuildObject recurses through "children", and an object that names a template starts as
 * CloneTree's copy of the template's root. The three file-level functions each use one LoadContext
 * per file: it gathers ids while objects are built, so RunDeferred has to come after the last
 * object. Errors travel up as LoadFailure exceptions and leave those functions as Result errors.
 * Copying takes two passes, first the objects and components, then the fields, so that references
 * can be remapped to copies that already exist.
 */
#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"

namespace bw {

// The loader and the copier build objects before any callback may run, so they
// set the private state directly.
struct ObjectInternals {
    static bool& ActiveSelf(GameObject& o) { return o._activeSelf; }
    static GameObject*& Parent(GameObject& o) { return o._parent; }
    static auto& Children(GameObject& o) { return o._children; }
    static const auto& Children(const GameObject& o) { return o._children; }
    static auto& Components(GameObject& o) { return o._components; }
    static const auto& Components(const GameObject& o) { return o._components; }
    static bool Queued(const GameObject& o) { return o._destroyQueued; }
    static bool Queued(const Component& c) { return c._destroyQueued; }
    static void SetType(Component& c, const TypeInfo* t) { c._type = t; }
    static void SetOwner(Component& c, GameObject* o) { c._owner = o; }
};
using OI = ObjectInternals;

namespace {

// Has to match the keys that NewObject, ReadIdentity, ReadPlacement, AddComponents and AddChildren
// read: a key read there but absent here makes CheckObjectKeys reject the file.
const char* const ObjectKeys[] = {"name",     "id",    "tag",      "layer",      "active",  "position",
                                  "rotation", "scale", "template", "components", "children"};

// Layers are stored as indices but written as names. Without an Engine there is no layer table to
// ask, so any string gives layer 0 and a misspelt name goes unnoticed; with one, an unknown name
// fails the load.
int ResolveLayer(const Json& j, LoadContext& ctx) {
    ctx.ExpectString(j);
    std::string name = j.get<std::string>();
    if (!Engine::Exists()) return 0;
    int index = Engine::Get().LayerIndex(name);
    if (index < 0) ctx.Fail(ErrorCode::InvalidValue, "unknown layer \"" + name + "\"");
    return index;
}

void CloneInto(const GameObject& src, GameObject& dst, Remapper& remap,
               std::vector<std::pair<const Component*, Component*>>& pairs);

// Levels of a tree already built (so already within MaxObjectDepth): a leaf is 1.
int TreeDepth(const GameObject& o) {
    // A leaf keeps 0 here and returns 1; an object whose deepest child returns 2 returns 3.
    int below = 0;
    for (const auto& ch : ObjectInternals::Children(o)) below = std::max(below, TreeDepth(*ch));
    return below + 1;
}

} // namespace

namespace {

// Every key of an object must be one the loader reads: a typo fails the file.
void CheckObjectKeys(const Json& j, LoadContext& ctx) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : ObjectKeys) known = known || it.key() == k;
        if (!known) {
            LoadContext::Scope s(ctx, it.key());
            ctx.Fail(ErrorCode::UnknownField, "unknown field \"" + it.key() + "\" of an object");
        }
    }
}

// A copy of the object's template, or a new empty object when it names none.
std::unique_ptr<GameObject> NewObject(const Json& j, LoadContext& ctx, int depth) {
    if (!j.contains("template")) return std::make_unique<GameObject>();
    LoadContext::Scope s(ctx, "template");
    ctx.ExpectString(j["template"]);
    auto t = ctx.AssetStore->Load<Template>(j["template"].get<std::string>());
    if (!t) ctx.Fail(ErrorCode::MissingAsset, t.GetError().Message);
    // The template's root takes this object's own level, hence the - 1. At depth 63 a template of
    // 2 levels ends at 62 + 2 = 64 and passes, one of 3 levels ends at 65 and fails. The check
    // comes before the copy, which recurses once per level.
    if (depth - 1 + TreeDepth(*t.Value()->Root) > MaxObjectDepth)
        ctx.Fail(ErrorCode::InvalidValue, "with the template's own levels, objects nest deeper than " +
                                              std::to_string(MaxObjectDepth) + " levels");
    // A copy, because the template's own tree is shared by everything that loads it, while the
    // caller goes on to change what it gets here.
    return CloneTree(*t.Value()->Root);
}

// Name, id (kept for references inside the file), tag, layer and active flag.
void ReadIdentity(const Json& j, GameObject& obj, LoadContext& ctx) {
    // Each key is optional, and an absent one leaves the value the object already has: the
    // default, or the template's when the object began as a copy.
    if (j.contains("name")) {
        LoadContext::Scope s(ctx, "name");
        FieldTraits<std::string>::Read(j["name"], obj.Name, ctx);
    }
    if (j.contains("id")) {
        LoadContext::Scope s(ctx, "id");
        ctx.ExpectString(j["id"]);
        std::string id = j["id"].get<std::string>();
        // The map keeps a plain pointer. It stays good while the tree is put together, since
        // moving a unique_ptr into its parent's list does not move the object itself. Ids are
        // unique per file, not per subtree.
        if (!ctx.Ids.emplace(id, &obj).second) ctx.Fail(ErrorCode::InvalidValue, "duplicate id \"" + id + "\"");
    }
    if (j.contains("tag")) {
        LoadContext::Scope s(ctx, "tag");
        FieldTraits<std::string>::Read(j["tag"], obj.Tag, ctx);
    }
    if (j.contains("layer")) {
        LoadContext::Scope s(ctx, "layer");
        obj.Layer = ResolveLayer(j["layer"], ctx);
    }
    if (j.contains("active")) {
        LoadContext::Scope s(ctx, "active");
        bool a = true;
        FieldTraits<bool>::Read(j["active"], a, ctx);
        // Written straight to the private flag, as no callback may run while the tree is half
        // built.
        OI::ActiveSelf(obj) = a;
    }
}

// Local position, rotation (Euler angles, degrees) and scale.
void ReadPlacement(const Json& j, Transform& t, LoadContext& ctx) {
    if (j.contains("position")) {
        LoadContext::Scope s(ctx, "position");
        Vec3 p{0.0f};
        // Fills x, y and z through a pointer to x, so it relies on the three floats of Vec3 lying
        // next to each other.
        ReadFloats(j["position"], &p.x, 3, 3, ctx);
        t.SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
        LoadContext::Scope s(ctx, "rotation");
        Vec3 r{0.0f};
        ReadFloats(j["rotation"], &r.x, 3, 3, ctx);
        t.SetLocalEulerAngles(r);
    }
    if (j.contains("scale")) {
        LoadContext::Scope s(ctx, "scale");
        Vec3 sc{1.0f};
        FieldTraits<Vec3>::Read(j["scale"], sc, ctx);
        t.SetLocalScale(sc);
    }
}

// One component of "components": its registered type, then its fields.
void AddComponent(const Json& cj, GameObject& obj, LoadContext& ctx) {
    ctx.ExpectObject(cj);
    if (!cj.contains("type") || !cj["type"].is_string()) {
        LoadContext::Scope k(ctx, "type");
        ctx.Fail(ErrorCode::UnknownComponent, "a component needs a \"type\" string");
    }
    std::string typeName = cj["type"].get<std::string>();
    const TypeInfo* info = Registry::Global().Find(typeName);
    if (!info || !info->CreateComponent) {
        LoadContext::Scope k(ctx, "type");
        ctx.Fail(ErrorCode::UnknownComponent, "unknown component type \"" + typeName + "\"");
    }
    std::unique_ptr<Component> c = info->CreateComponent();
    // Taken before the move below, which leaves c null; the object still needs its fields read
    // after Attach has taken ownership.
    Component* raw = c.get();
    OI::SetType(*c, info);
    obj.Attach(std::move(c), info->Type);
    // "type" is passed as a key to leave alone, since it chose the component and is no field of
    // it.
    ReadFields(*info, raw, cj, ctx, {"type"});
}

// Adds to whatever components the object has, so those copied from a template stay and come first.
void AddComponents(const Json& j, GameObject& obj, LoadContext& ctx) {
    if (!j.contains("components")) return;
    LoadContext::Scope s(ctx, "components");
    const Json& comps = j["components"];
    ctx.ExpectArray(comps);
    for (size_t i = 0; i < comps.size(); ++i) {
        LoadContext::Scope ci(ctx, i);
        AddComponent(comps[i], obj, ctx);
    }
}

// Appends to the children copied from a template. Each child subtree is complete before it is
// linked to obj, so nothing that runs while a child is read can reach its parent through the
// child. If one fails, the unique_ptrs free what was built so far.
void AddChildren(const Json& j, GameObject& obj, LoadContext& ctx, int depth) {
    if (!j.contains("children")) return;
    LoadContext::Scope s(ctx, "children");
    const Json& kids = j["children"];
    ctx.ExpectArray(kids);
    for (size_t i = 0; i < kids.size(); ++i) {
        LoadContext::Scope ci(ctx, i);
        std::unique_ptr<GameObject> child = BuildObject(kids[i], ctx, depth + 1);
        OI::Parent(*child) = &obj;
        OI::Children(obj).push_back(std::move(child));
    }
}

} // namespace

// The depth test comes first, so a file that nests too deeply stops the recursion before another
// object is made.
std::unique_ptr<GameObject> BuildObject(const Json& j, LoadContext& ctx, int depth) {
    if (depth > MaxObjectDepth)
        ctx.Fail(ErrorCode::InvalidValue, "objects nest deeper than " + std::to_string(MaxObjectDepth) + " levels");
    ctx.ExpectObject(j);
    CheckObjectKeys(j, ctx);
    // Must precede the readers below: they overwrite the template's values with the object's own
    // and add to its components and children.
    std::unique_ptr<GameObject> obj = NewObject(j, ctx, depth);
    ReadIdentity(j, *obj, ctx);
    ReadPlacement(j, obj->GetTransform(), ctx);
    AddComponents(j, *obj, ctx);
    AddChildren(j, *obj, ctx, depth);
    return obj;
}

namespace {

// First pass of a copy: fills the empty dst from src and recurses into the children. Every copied
// object and component is entered in remap, and each component pair in pairs, but no registered
// field is copied yet, because a field may refer to an object further on in the tree that has no
// copy so far.
void CloneInto(const GameObject& src, GameObject& dst, Remapper& remap,
               std::vector<std::pair<const Component*, Component*>>& pairs) {
    dst.Name = src.Name;
    dst.Tag = src.Tag;
    dst.Layer = src.Layer;
    OI::ActiveSelf(dst) = src.ActiveSelf();
    dst.GetTransform().SetLocalPosition(src.GetTransform().LocalPosition());
    dst.GetTransform().SetLocalRotation(src.GetTransform().LocalRotation());
    dst.GetTransform().SetLocalScale(src.GetTransform().LocalScale());
    remap.Add(&src, &dst);
    for (const auto& c : OI::Components(src)) {
        // Components and children already queued for destruction are left out of the copy and of
        // remap.
        if (OI::Queued(*c)) continue;
        const TypeInfo* type = c->Type();
        if (!type || !type->CreateComponent) {
            Log::Warning("copy of " + src.Name + ": a component of an unregistered type is left out");
            continue;
        }
        std::unique_ptr<Component> copy = type->CreateComponent();
        // Type and owner are set by hand and the component is pushed directly, without Attach.
        OI::SetType(*copy, type);
        OI::SetOwner(*copy, &dst);
        remap.Add(c.get(), copy.get());
        pairs.emplace_back(c.get(), copy.get());
        OI::Components(dst).push_back(std::move(copy));
    }
    OI::Children(dst).reserve(OI::Children(src).size());
    for (const auto& ch : OI::Children(src)) {
        if (OI::Queued(*ch)) continue;
        auto copy = std::make_unique<GameObject>();
        // The parent link is set before the recursion, so the copy is tied to its ancestors while
        // its own subtree is filled.
        OI::Parent(*copy) = &dst;
        CloneInto(*ch, *copy, remap, pairs);
        OI::Children(dst).push_back(std::move(copy));
    }
}

} // namespace

std::unique_ptr<GameObject> CloneTree(const GameObject& source) {
    Remapper remap;
    std::vector<std::pair<const Component*, Component*>> pairs;
    auto root = std::make_unique<GameObject>();
    CloneInto(source, *root, remap, pairs);
    // Second pass, with remap complete. A component on the root that refers to a child can now be
    // pointed at the child's copy, which did not exist when the root's components were made.
    // Type() is not null here, since CloneInto records no pair without a registered type.
    for (auto& [from, to] : pairs)
        for (const FieldInfo& f : from->Type()->Fields) f.Copy(to, from, remap);
    return root;
}

// doc has to hold "template": it is indexed below without a contains check.
Result<std::shared_ptr<Asset>> LoadTemplateAsset(Assets& assets, const std::string& relPath, const Json& doc) {
    LoadContext ctx(relPath, &assets);
    try {
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "template") {
                LoadContext::Scope s(ctx, it.key());
                ctx.Fail(ErrorCode::UnknownField, "unknown field \"" + it.key() + "\" of a template file");
            }
        auto t = std::make_shared<Template>();
        {
            LoadContext::Scope s(ctx, "template");
            t->Root = BuildObject(doc["template"], ctx);
        }
        // Run once the whole tree is built, so an object may refer to an id that comes later in
        // the file.
        ctx.RunDeferred();
        t->Name = t->Root->Name;
        t->Path = relPath;
        return std::shared_ptr<Asset>(t);
    } catch (const LoadFailure& f) {
        return f.Err;
    }
}

Result<std::shared_ptr<Asset>> LoadDataAsset(Assets& assets, const std::string& relPath, const Json& doc) {
    LoadContext ctx(relPath, &assets);
    try {
        // A "kind" that is no string becomes an empty name, as get<std::string>() would throw an
        // exception that the LoadFailure handler below does not catch.
        std::string kind = doc["kind"].is_string() ? doc["kind"].get<std::string>() : "";
        const TypeInfo* info = Registry::Global().Find(kind);
        if (!info || !info->CreateData) {
            LoadContext::Scope s(ctx, "kind");
            ctx.Fail(ErrorCode::UnknownComponent, "unknown kind of data file \"" + kind + "\"");
        }
        std::shared_ptr<DataAsset> data = info->CreateData();
        ReadFields(*info, data.get(), doc, ctx, {"kind", "name"});
        ctx.RunDeferred();
        // The default name is the file name without folder and extension, so
        // "resources/Knives/Kunai.json" gives "Kunai"; a "name" key replaces it.
        std::string name = std::filesystem::path(relPath).stem().string();
        if (doc.contains("name")) {
            LoadContext::Scope s(ctx, "name");
            FieldTraits<std::string>::Read(doc["name"], name, ctx);
        }
        data->Name = name;
        data->Path = relPath;
        return std::shared_ptr<Asset>(data);
    } catch (const LoadFailure& f) {
        return f.Err;
    }
}

// Gives the roots in file order, owned by the caller. A scene without "objects" is valid and gives
// an empty list.
Result<std::vector<std::unique_ptr<GameObject>>> BuildSceneObjects(Assets& assets, const std::string& relPath) {
    std::filesystem::path full = assets.Resolve(relPath);
    std::error_code ec; // a link loop or an over-long name is "not found", never an exception
    if (full.empty() || !std::filesystem::is_regular_file(full, ec))
        return MakeError(ErrorCode::FileNotFound, relPath + ": scene file not found");
    auto doc = ReadJsonShared(full, relPath);
    if (!doc) return doc.GetError();
    LoadContext ctx(relPath, &assets);
    try {
        const Json& d = *doc.Value();
        ctx.ExpectObject(d);
        // "scene" is accepted as a key but not read in this function.
        for (auto it = d.begin(); it != d.end(); ++it)
            if (it.key() != "objects" && it.key() != "scene" && it.key() != "preload") {
                LoadContext::Scope s(ctx, it.key());
                ctx.Fail(ErrorCode::UnknownField, "unknown field \"" + it.key() + "\" of a scene file");
            }
        if (d.contains("preload")) {
            // Files and folders read ahead while the scene loads (ScenePreload.h).
            LoadContext::Scope s(ctx, "preload");
            ctx.ExpectArray(d["preload"]);
            for (size_t i = 0; i < d["preload"].size(); ++i) {
                LoadContext::Scope si(ctx, i);
                ctx.ExpectString(d["preload"][i]);
                const std::string entry = d["preload"][i].get<std::string>();
                const std::filesystem::path p = assets.Resolve(entry);
                std::error_code ec;
                // Entries are only checked for existence here, nothing is loaded, so a wrong path
                // fails the scene instead of being passed over.
                if (p.empty() || !std::filesystem::exists(p, ec))
                    ctx.Fail(ErrorCode::MissingAsset,
                             "preload entry \"" + entry + "\" is not a file or folder of the content");
            }
        }
        std::vector<std::unique_ptr<GameObject>> roots;
        if (d.contains("objects")) {
            LoadContext::Scope s(ctx, "objects");
            ctx.ExpectArray(d["objects"]);
            for (size_t i = 0; i < d["objects"].size(); ++i) {
                LoadContext::Scope si(ctx, i);
                roots.push_back(BuildObject(d["objects"][i], ctx));
            }
        }
        // After the last root, so references may also cross from one root's tree to another's.
        ctx.RunDeferred();
        return roots;
    } catch (const LoadFailure& f) {
        // The roots built before the failure are freed as the exception leaves the try block; the
        // caller gets all of the scene or none of it.
        return f.Err;
    }
}

} // namespace bw
