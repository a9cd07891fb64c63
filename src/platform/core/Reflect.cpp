/*
 * Lets data files set fields and name methods of registered types at run time. The registry maps
 * names and C++ types to a TypeInfo, and ReadFields uses that to send each JSON key to its field's
 * reader. Event bindings take two steps: Read checks their shape and defers the rest, and the
 * deferred step finds the target, component and method once the file's objects exist. Invoke then
 * looks the component and method up again at call time, as either may have changed since loading.
 */
#include "platform/core/Reflect.h"

#include <cassert>
#include <cstdio>

#include "platform/core/Guarded.h"
#include "platform/core/Log.h"

namespace bw {

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const FieldInfo& f : Fields)
        if (f.Name == name) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
    for (const MethodInfo& m : Methods)
        if (m.Name == name) return &m;
    return nullptr;
}

// Compares names only and does not climb further: an indirect base is recognised only if it is
// itself listed in Bases.
bool TypeInfo::Is(std::string_view typeName) const {
    if (Name == typeName) return true;
    for (const std::string& b : Bases)
        if (b == typeName) return true;
    return false;
}

Registry& Registry::Global() {
    static Registry* registry = new Registry; // lives for the process: types are code
    return *registry;
}

// Returns an entry with no fields, methods or bases for the caller to fill. On a repeat the same
// TypeInfo object is reused, so pointers to it stay good, while pointers to its old fields and
// methods do not.
TypeInfo& Registry::Add(const std::string& name, std::type_index type) {
    if (auto it = _byName.find(name); it != _byName.end()) {
        // Registering again (a second engine in the same process) starts the type afresh.
        TypeInfo& info = *it->second;
        info.Fields.clear();
        info.Methods.clear();
        info.Bases.clear();
        return info;
    }
    auto info = std::make_unique<TypeInfo>();
    info->Name = name;
    info->Type = type;
    // The TypeInfo has its own allocation, so its address does not change as _types grows; both
    // maps hold this raw pointer.
    TypeInfo* raw = info.get();
    _types.push_back(std::move(info));
    _byName[name] = raw;
    _byType[type] = raw;
    return *raw;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = _byName.find(std::string(name));
    return it == _byName.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index type) const {
    auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second;
}

// Goes by the keys present in the JSON, so a field that is not mentioned keeps the value it had.
// nlohmann::json iterates an object in sorted key order, so fields must not depend on their order
// in the file.
void ReadFields(const TypeInfo& info, void* obj, const Json& j, LoadContext& ctx,
                std::initializer_list<const char*> skip) {
    ctx.ExpectObject(j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool skipped = false;
        for (const char* s : skip) skipped = skipped || it.key() == s;
        if (skipped) continue;
        // Opened before the lookup, so an unknown field and a fault inside the field's reader are
        // both reported at this key.
        LoadContext::Scope scope(ctx, it.key());
        const FieldInfo* f = info.FindField(it.key());
        if (!f) ctx.Fail(ErrorCode::UnknownField, "unknown field \"" + it.key() + "\" of " + info.Name);
        f->Read(obj, it.value(), ctx);
    }
}

// Takes between minCount and count numbers and leaves the remaining elements of out untouched.
// With minCount 3 and count 4, three numbers set out[0] to out[2] and out[3] keeps the caller's
// default.
void ReadFloats(const Json& j, float* out, int count, int minCount, LoadContext& ctx) {
    ctx.ExpectArray(j);
    if (int(j.size()) < minCount || int(j.size()) > count)
        ctx.Fail(ErrorCode::WrongType, "expected " + std::to_string(minCount) +
                                           (minCount == count ? "" : " to " + std::to_string(count)) +
                                           " numbers, found " + std::to_string(j.size()));
    for (size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        FieldTraits<float>::Read(j[i], out[i], ctx);
    }
}

// Reads "#RRGGBB" or "#RRGGBBAA"; without the last pair, alpha stays 255. "#FF8000" has (7 - 1) /
// 2 = 3 pairs, giving 255, 128, 0 and 255, so about (1, 0.502, 0, 1). A failure returns all zeros,
// the same as a valid "#00000000", so callers must look at ok.
Vec4 ParseHexColorString(const std::string& s, bool* ok) {
    *ok = false;
    if (s.size() != 7 && s.size() != 9) return Vec4(0);
    if (s[0] != '#') return Vec4(0);
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        unsigned x = 0;
        for (int k = 0; k < 2; ++k) {
            char c = s[1 + i * 2 + size_t(k)];
            int d = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) return Vec4(0);
            // The first digit ends up as the sixteens: "80" gives 8, then 8 * 16 + 0 = 128.
            x = x * 16 + unsigned(d);
        }
        v[i] = x;
    }
    *ok = true;
    return Vec4(float(v[0]) / 255.0f, float(v[1]) / 255.0f, float(v[2]) / 255.0f, float(v[3]) / 255.0f);
}

// "#name" means an object of the file being read, so this must run after the ids are collected;
// other values are loaded as a template, whose root object is returned. The caller does not own
// the pointer. Fail throws, so neither lookup returns after a miss.
GameObject* ResolveObjectRef(const std::string& value, LoadContext& ctx) {
    if (!value.empty() && value[0] == '#') {
        auto it = ctx.Ids.find(value.substr(1));
        if (it == ctx.Ids.end())
            ctx.Fail(ErrorCode::UnresolvedBinding, "no object with id \"" + value.substr(1) + "\" in this file");
        return it->second;
    }
    auto t = ctx.AssetStore->Load<Template>(value);
    if (!t) ctx.Fail(ErrorCode::MissingAsset, t.GetError().Message);
    return t.Value()->Root.get();
}

namespace {

// The integer tests must come before is_number, which is true for integers too: 7 is an Int, 7.0 a
// Float. Null, arrays and objects give None.
BindingArgKind KindOf(const Json& j) {
    if (j.is_boolean()) return BindingArgKind::Bool;
    if (j.is_number_integer() || j.is_number_unsigned()) return BindingArgKind::Int;
    if (j.is_number()) return BindingArgKind::Float;
    if (j.is_string()) return BindingArgKind::String;
    return BindingArgKind::None;
}

const char* KindName(BindingArgKind k) {
    switch (k) {
    case BindingArgKind::None: return "no argument";
    case BindingArgKind::Int: return "an int";
    case BindingArgKind::Float: return "a float";
    case BindingArgKind::String: return "a string";
    case BindingArgKind::Bool: return "a bool";
    }
    return "?";
}

} // namespace

void FieldTraits<EventList>::Read(const Json& j, EventList& v, LoadContext& ctx) {
    ctx.ExpectArray(j);
    v.Bindings.clear();
    // Sized once before the loop, because the deferred steps keep pointers to these elements.
    // Growing the vector later, or destroying the list before RunDeferred, would leave those
    // pointers dangling.
    v.Bindings.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        const Json& b = j[i];
        ctx.ExpectObject(b);
        for (auto it = b.begin(); it != b.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg") {
                LoadContext::Scope k(ctx, it.key());
                ctx.Fail(ErrorCode::UnknownField, "unknown field \"" + it.key() + "\" of an event binding");
            }
        EventBinding& e = v.Bindings[i];
        // Fetches a required string; its scope makes a missing or mistyped key show up in the
        // pointer under its own name.
        auto need = [&](const char* key) -> std::string {
            LoadContext::Scope k(ctx, key);
            if (!b.contains(key)) ctx.Fail(ErrorCode::UnresolvedBinding, std::string("missing \"") + key + "\"");
            ctx.ExpectString(b[key]);
            return b[key].get<std::string>();
        };
        std::string target = need("target");
        e.ComponentType = need("component");
        e.Method = need("method");
        BindingArgKind given = BindingArgKind::None;
        if (b.contains("arg")) {
            LoadContext::Scope k(ctx, "arg");
            const Json& a = b["arg"];
            given = KindOf(a);
            // An explicit null is refused here, while a binding without "arg" keeps None and can
            // match a method that takes nothing.
            if (given == BindingArgKind::None)
                ctx.Fail(ErrorCode::WrongType, "an argument is an int, float, string or bool");
        }
        Json arg = b.contains("arg") ? b["arg"] : Json();
        EventBinding* slot = &e;
        // Waits because the target may stand later in the file than this binding. The target
        // string and the argument are captured as copies, so this step does not need the JSON
        // document; slot points into the list.
        ctx.Defer([slot, target, given, arg](LoadContext& c) {
            GameObject* obj = ResolveObjectRef(target, c);
            const TypeInfo* type = Registry::Global().Find(slot->ComponentType);
            if (!type) c.Fail(ErrorCode::UnresolvedBinding, "unknown component type \"" + slot->ComponentType + "\"");
            if (!obj->GetComponentByTypeName(slot->ComponentType))
                c.Fail(ErrorCode::UnresolvedBinding, "object \"" + obj->Name + "\" has no " + slot->ComponentType);
            const MethodInfo* m = type->FindMethod(slot->Method);
            if (!m)
                c.Fail(ErrorCode::UnresolvedBinding, slot->ComponentType + " has no method \"" + slot->Method + "\"");
            BindingArgKind want = m->Arg;
            // An int literal may feed a float parameter.
            if (!(given == want || (want == BindingArgKind::Float && given == BindingArgKind::Int)))
                c.Fail(ErrorCode::UnresolvedBinding, slot->ComponentType + "." + slot->Method + " takes " +
                                                         KindName(want) + ", the binding gives " + KindName(given));
            // Set only after the checks have passed, so a binding that fails them gets no target.
            slot->Target = obj;
            // Goes by the method's kind, not the literal's, so 3 given to a float parameter is
            // stored as the float 3. The check above ensures that the conversion suits the JSON
            // value.
            switch (want) {
            case BindingArgKind::None: slot->Arg = std::monostate{}; break;
            case BindingArgKind::Int: slot->Arg = arg.get<int>(); break;
            case BindingArgKind::Float: slot->Arg = arg.get<float>(); break;
            case BindingArgKind::String: slot->Arg = arg.get<std::string>(); break;
            case BindingArgKind::Bool: slot->Arg = arg.get<bool>(); break;
            }
        });
    }
}

// Points bindings at the remapper's counterpart of their target; a target for which it finds none
// stays as it is. The cast relies on a GameObject being mapped to a GameObject.
void FieldTraits<EventList>::Remap(EventList& v, const Remapper& r) {
    for (EventBinding& b : v.Bindings)
        if (Object* to = r.Find(b.Target.Get())) b.Target = static_cast<GameObject*>(to);
}

// Runs the bindings in list order. A binding whose target is gone is passed over silently; one
// whose component is gone leaves a warning.
void EventList::Invoke() const {
    // Copy first: a call may destroy the component that owns this list.
    std::vector<EventBinding> bindings = Bindings;
    for (const EventBinding& b : bindings) {
        // Resolved anew for each binding, so a target destroyed by an earlier call in this loop
        // reads as null here.
        GameObject* obj = b.Target.Get();
        if (!obj) continue;
        Component* c = obj->GetComponentByTypeName(b.ComponentType);
        if (!c || !c->Type()) {
            Log::Warning("event binding: " + obj->Name + " no longer has " + b.ComponentType);
            continue;
        }
        // The component's own type is asked first, so a method registered there wins over one of
        // the same name on the type the binding names.
        const MethodInfo* m = c->Type()->FindMethod(b.Method);
        if (!m) {
            // The component answers to a base name: look the method up there.
            if (const TypeInfo* t = Registry::Global().Find(b.ComponentType)) m = t->FindMethod(b.Method);
        }
        if (!m) continue;
        // Guarding each call separately lets the later bindings run after one throws. The label is
        // built only on failure, and from the copied binding, so it is still valid if the call
        // destroyed the component.
        RunGuarded([&] { m->Invoke(*c, b.Arg); },
                   [&](const std::string& reason) { LogFailure(b.ComponentType + "." + b.Method, reason); });
    }
}

} // namespace bw
