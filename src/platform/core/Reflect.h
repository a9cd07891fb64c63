// Reflection: component and data types registered by name with their fields and
// bindable methods, so that scene and template files can create them, set their
// fields, copy them (templates) and call their methods (event bindings).
//
//   Registry::Global().Component<Launcher>("Launcher")
//       .Field("ThrowClip", &Launcher::ThrowClip)
//       .Method("InstantiateNext", &Launcher::InstantiateNext);
//
// Field types understood: bool, integers, float, double, std::string, Vec2/3/4
// and Color, enums with EnumNames(), Ref<GameObject> ("#id" of an object in the
// same file, or the path of a template), Ref<SomeComponent> ("#id"),
// std::shared_ptr<SomeAsset> (an asset path), EventList, std::vector of any of
// these, and structs with a static Reflect(TypeBuilder<T>&).
// Registration is explicit (each module has a Register...() function called at
// start-up), never by static initialisers, which static libraries drop.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/EventList.h"
#include "platform/core/GameObject.h"
#include "platform/core/LoadContext.h"
#include "platform/core/Math.h"

namespace bw {

// Old-to-new object map used while copying a hierarchy.
class Remapper {
public:
    // Add every pair before copying any fields. A reference to an object that is not in the map
    // yet finds no match and keeps pointing at the original.
    void Add(const Object* from, Object* to) { _map.emplace_back(from, to); }
    Object* Find(const Object* from) const {
        // A linear search in which the first pair wins if an object was added twice. The Remap
        // functions take null to mean "not part of this copy" and leave the reference as it is.
        for (auto& [f, t] : _map)
            if (f == from) return t;
        return nullptr;
    }

private:
    std::vector<std::pair<const Object*, Object*>> _map;
};

template <class T>
class TypeBuilder;

// Type-erased access to one member. TypeBuilder::Field casts these void pointers straight back to
// the registered type T, with no base-class adjustment, so callers must pass the address of the T
// object itself.
struct FieldInfo {
    std::string Name;
    std::function<void(void* obj, const Json& value, LoadContext& ctx)> Read;
    std::function<void(void* dst, const void* src, const Remapper& remap)> Copy;
};

struct MethodInfo {
    std::string Name;
    // Set from the parameter type of the bound function. Invoke reads that same type out of its
    // BindingArg, so the two must agree.
    BindingArgKind Arg = BindingArgKind::None;
    std::function<void(Component& target, const BindingArg& arg)> Invoke;
};

struct TypeInfo {
    std::string Name;
    // std::type_index has no default constructor, so typeid(void) stands for "not set yet".
    std::type_index Type = typeid(void);
    std::vector<std::string> Bases;                              // names it also answers to
    // Registry::Component sets this one and Registry::Data sets CreateData; the other stays empty,
    // and both do for a plain reflected struct. Calling an empty std::function throws
    // std::bad_function_call, so test it first.
    std::function<std::unique_ptr<Component>()> CreateComponent; // components
    std::function<std::shared_ptr<DataAsset>()> CreateData;      // data assets
    std::vector<FieldInfo> Fields;
    std::vector<MethodInfo> Methods;

    const FieldInfo* FindField(std::string_view name) const;
    const MethodInfo* FindMethod(std::string_view name) const;
    bool Is(std::string_view typeName) const;
};

// Field traits

template <class T, class = void>
struct FieldTraits; // see the specialisations below

// TypeBuilder is only forward declared at this point, which is enough because the check needs no
// more than a reference to it.
template <class T>
concept ReflectedStruct = requires(TypeBuilder<T>& b) {
    T::Reflect(b);
};

// Enums: provide `std::span<const EnumName<E>> EnumNames(E)` next to the enum.
template <class E>
struct EnumName {
    const char* Name;
    E Value;
};
// EnumNames is found through the argument's type, so its overload must sit in the enum's own
// namespace. Without one the enum matches no FieldTraits and registering such a field does not
// compile.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    EnumNames(e);
};

// Each supported type has a specialisation with the same two functions: Read fills the value from
// JSON, and Remap redirects object references after a copy. Numbers hold no references, so Remap
// is empty here.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, LoadContext& ctx) {
        ctx.ExpectNumber(j);
        if constexpr (std::is_integral_v<T>) {
            // A number written with a fraction is refused even when it is whole: 3.0 does not read
            // into an int.
            if (!j.is_number_integer() && !j.is_number_unsigned())
                ctx.Fail(ErrorCode::WrongType, "expected an integer, found " + j.dump());
            long long x = j.get<long long>();
            // Checked before the narrowing cast below, which would otherwise change the value
            // silently. For an 8-bit unsigned T, -1 is below the lowest value 0 and 300 is above
            // the maximum 255, so both fail.
            if (x < (long long)std::numeric_limits<T>::lowest() ||
                (j.is_number_unsigned() &&
                 j.get<unsigned long long>() > (unsigned long long)std::numeric_limits<T>::max()) ||
                (!j.is_number_unsigned() && x > (long long)std::numeric_limits<T>::max()))
                ctx.Fail(ErrorCode::InvalidValue, "integer out of range: " + j.dump());
            v = T(x);
        } else {
            double d = j.get<double>();
            // The limit lies well below the largest float, about 3.4e38, so the cast to float
            // cannot overflow to infinity. The same limit applies to double fields.
            if (!std::isfinite(d) || std::fabs(d) > 1e30)
                ctx.Fail(ErrorCode::InvalidValue, "number out of range: " + j.dump());
            v = T(d);
        }
    }
    static void Remap(T&, const Remapper&) {}
};

template <>
struct FieldTraits<bool> {
    static void Read(const Json& j, bool& v, LoadContext& ctx) {
        if (!j.is_boolean())
            ctx.Fail(ErrorCode::WrongType, std::string("expected a boolean, found ") + JsonTypeName(j));
        v = j.get<bool>();
    }
    static void Remap(bool&, const Remapper&) {}
};

template <>
struct FieldTraits<std::string> {
    static void Read(const Json& j, std::string& v, LoadContext& ctx) {
        ctx.ExpectString(j);
        v = j.get<std::string>();
    }
    static void Remap(std::string&, const Remapper&) {}
};

// Vectors read from arrays of numbers; Vec4 (colours) also from "#rrggbb" or "#rrggbbaa".
void ReadFloats(const Json& j, float* out, int count, int minCount, LoadContext& ctx);
template <int N>
struct FieldTraits<glm::vec<N, float, glm::defaultp>> {
    static void Read(const Json& j, glm::vec<N, float, glm::defaultp>& v, LoadContext& ctx) {
        // For a Vec4 this includes the last component: 0.5 gives (0.5, 0.5, 0.5, 0.5), not an
        // opaque grey.
        if (j.is_number() && N >= 2) { // a single number fills every component (uniform scale)
            float f = 0;
            FieldTraits<float>::Read(j, f, ctx);
            v = glm::vec<N, float, glm::defaultp>(f);
            return;
        }
        if constexpr (N == 4) {
            if (j.is_string()) {
                v = ParseHexColor(j.get<std::string>(), ctx);
                return;
            }
            v.w = 1.0f; // alpha defaults to opaque when three values are given
            // Three values are the minimum and four the maximum here. Alpha is set beforehand so
            // that a fourth value can still replace it.
            ReadFloats(j, &v.x, 4, 3, ctx);
        } else {
            ReadFloats(j, &v.x, N, N, ctx);
        }
    }
    static void Remap(glm::vec<N, float, glm::defaultp>&, const Remapper&) {}
    static Vec4 ParseHexColor(const std::string& s, LoadContext& ctx);
};
Vec4 ParseHexColorString(const std::string& s, bool* ok);
template <int N>
Vec4 FieldTraits<glm::vec<N, float, glm::defaultp>>::ParseHexColor(const std::string& s, LoadContext& ctx) {
    bool ok = false;
    Vec4 c = ParseHexColorString(s, &ok);
    if (!ok) ctx.Fail(ErrorCode::InvalidValue, "expected a colour like \"#ff8800\", found \"" + s + "\"");
    return c;
}

template <NamedEnum E>
struct FieldTraits<E> {
    static void Read(const Json& j, E& v, LoadContext& ctx) {
        ctx.ExpectString(j);
        std::string s = j.get<std::string>();
        std::string options;
        // E{} only selects the overload; its value is not meant to matter. Names must match
        // exactly, including case. The names passed over are collected so that a failed lookup can
        // list every valid choice.
        for (const auto& n : EnumNames(E{})) {
            if (s == n.Name) {
                v = n.Value;
                return;
            }
            options += options.empty() ? "" : ", ";
            options += n.Name;
        }
        ctx.Fail(ErrorCode::InvalidValue, "unknown value \"" + s + "\" (one of: " + options + ")");
    }
    static void Remap(E&, const Remapper&) {}
};

// Resolves "#id" to an object of the file being loaded, or loads a template by path.
GameObject* ResolveObjectRef(const std::string& value, LoadContext& ctx);
Component* FindComponentOfType(GameObject* obj, const std::type_info& type);

template <>
struct FieldTraits<Ref<GameObject>> {
    static void Read(const Json& j, Ref<GameObject>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.Reset();
            return;
        }
        ctx.ExpectString(j);
        std::string s = j.get<std::string>();
        // Anything without a leading '#', the empty string included, is resolved at once. Only
        // "#id" has to wait, because the object it names may come later in the same file.
        if (s.empty() || s[0] != '#') {
            v = ResolveObjectRef(s, ctx); // a template: loaded now
            return;
        }
        // The deferred call writes through this address, so the field must not move or be
        // destroyed before the deferred calls have run.
        Ref<GameObject>* slot = &v;
        ctx.Defer([slot, s](LoadContext& c) { *slot = ResolveObjectRef(s, c); });
    }
    static void Remap(Ref<GameObject>& v, const Remapper& r) {
        // A reference to an object outside the copied hierarchy is not in the map and stays shared
        // with the source. The static_cast relies on each object being mapped to a copy of its own
        // type.
        if (Object* to = r.Find(v.Get())) v = static_cast<GameObject*>(to);
    }
};

template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void Read(const Json& j, Ref<C>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.Reset();
            return;
        }
        ctx.ExpectString(j);
        std::string s = j.get<std::string>();
        Ref<C>* slot = &v;
        // Unlike Ref<GameObject>, every non-null value is deferred, since the target's components
        // may not be there yet. A missing object and a missing component end in the same error.
        ctx.Defer([slot, s](LoadContext& c) {
            GameObject* obj = ResolveObjectRef(s, c);
            C* comp = obj ? obj->GetComponent<C>() : nullptr;
            if (!comp)
                c.Fail(ErrorCode::UnresolvedBinding, "object \"" + s + "\" has no component of the expected type");
            *slot = comp;
        });
    }
    static void Remap(Ref<C>& v, const Remapper& r) {
        if (Object* to = r.Find(v.Get())) v = static_cast<C*>(to);
    }
};

template <class A>
struct FieldTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    static void Read(const Json& j, std::shared_ptr<A>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        ctx.ExpectString(j);
        auto r = ctx.AssetStore->Load<A>(j.get<std::string>());
        // The next line needs Fail not to return, because Value() asserts on a Result that holds
        // an error.
        if (!r) ctx.Fail(ErrorCode::MissingAsset, r.GetError().Message);
        v = r.Value();
    }
    // Assets are not part of the copied hierarchy, so the copy goes on sharing the same asset as
    // its source.
    static void Remap(std::shared_ptr<A>&, const Remapper&) {}
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
        ctx.ExpectArray(j);
        // The array replaces the old contents instead of merging with them: reading [1, 2] into a
        // vector of five leaves two elements.
        v.clear();
        v.resize(j.size()); // sized once: deferred fix-ups keep pointers into it
        for (size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope s(ctx, i);
            FieldTraits<T>::Read(j[i], v[i], ctx);
        }
    }
    static void Remap(std::vector<T>& v, const Remapper& r) {
        for (T& x : v) FieldTraits<T>::Remap(x, r);
    }
};

template <>
struct FieldTraits<EventList> {
    static void Read(const Json& j, EventList& v, LoadContext& ctx);
    static void Remap(EventList& v, const Remapper& r);
};

// Registry

class Registry {
public:
    // The process-wide registry of types (types are code, not data).
    static Registry& Global();

    template <class T>
    TypeBuilder<T> Component(const std::string& name);
    template <class T>
    TypeBuilder<T> Data(const std::string& name);

    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;

    TypeInfo& Add(const std::string& name, std::type_index type);

private:
    // Held by pointer so that each TypeInfo keeps its address while this vector grows. The raw
    // pointers in both maps and the reference inside a TypeBuilder depend on that.
    std::vector<std::unique_ptr<TypeInfo>> _types;
    std::unordered_map<std::string, TypeInfo*> _byName;
    std::unordered_map<std::type_index, TypeInfo*> _byType;
};

template <class T>
struct FieldTraits<T, std::enable_if_t<ReflectedStruct<T>>> {
    static const TypeInfo& Info();
    static void Read(const Json& j, T& v, LoadContext& ctx);
    static void Remap(T& v, const Remapper& r);
};

// Fills in one TypeInfo through chained calls, turning typed member pointers into the type-erased
// functions stored there. It keeps only a reference, so the TypeInfo must outlive the builder; the
// stored lambdas capture the member or function pointer and not the builder.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    // A field; member may belong to a base class of T.
    template <class F, class B>
    TypeBuilder& Field(const std::string& name, F B::*member) {
        // B is deduced separately because &Derived::X has the type of a member of Base when X is
        // declared in Base. The check keeps members of unrelated classes out.
        static_assert(std::is_base_of_v<B, T>, "TypeBuilder::Field: the member must belong to T or a base of T");
        _info.Fields.push_back(FieldInfo{name,
                                         [member](void* obj, const Json& j, LoadContext& ctx) {
                                             FieldTraits<F>::Read(j, static_cast<T*>(obj)->*member, ctx);
                                         },
                                         [member](void* dst, const void* src, const Remapper& r) {
                                             // Plain assignment comes first and leaves object
                                             // references pointing into the source; Remap then
                                             // redirects those that have a copy. If a field refers
                                             // to B, and B was copied to B2, it holds B after the
                                             // assignment and B2 after Remap.
                                             F& d = static_cast<T*>(dst)->*member;
                                             d = static_cast<const T*>(src)->*member;
                                             FieldTraits<F>::Remap(d, r);
                                         }});
        return *this;
    }

    TypeBuilder& Method(const std::string& name, void (T::*fn)()) {
        return Add(name, BindingArgKind::None,
                   [fn](bw::Component& c, const BindingArg&) { (static_cast<T&>(c).*fn)(); });
    }
    TypeBuilder& Method(const std::string& name, void (T::*fn)(int)) {
        // The cast is unchecked, so the target must really be a T. std::get throws
        // std::bad_variant_access if the argument holds another type, so an int is not converted
        // for a float method.
        return Add(name, BindingArgKind::Int,
                   [fn](bw::Component& c, const BindingArg& a) { (static_cast<T&>(c).*fn)(std::get<int>(a)); });
    }
    TypeBuilder& Method(const std::string& name, void (T::*fn)(float)) {
        return Add(name, BindingArgKind::Float,
                   [fn](bw::Component& c, const BindingArg& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); });
    }
    TypeBuilder& Method(const std::string& name, void (T::*fn)(bool)) {
        return Add(name, BindingArgKind::Bool,
                   [fn](bw::Component& c, const BindingArg& a) { (static_cast<T&>(c).*fn)(std::get<bool>(a)); });
    }
    TypeBuilder& Method(const std::string& name, void (T::*fn)(std::string)) {
        return Add(name, BindingArgKind::String,
                   [fn](bw::Component& c, const BindingArg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); });
    }
    // A static operation bound as if it were a method of this type.
    TypeBuilder& Method(const std::string& name, void (*fn)()) {
        return Add(name, BindingArgKind::None, [fn](bw::Component&, const BindingArg&) { fn(); });
    }
    // Names this type also answers to (a base class's registered name).
    TypeBuilder& Base(const std::string& name) {
        _info.Bases.push_back(name);
        return *this;
    }

private:
    TypeInfo& _info;
    TypeBuilder& Add(const std::string& name, BindingArgKind kind,
                     std::function<void(bw::Component&, const BindingArg&)> fn) {
        _info.Methods.push_back(MethodInfo{name, kind, std::move(fn)});
        return *this;
    }
};

template <class T>
TypeBuilder<T> Registry::Component(const std::string& name) {
    // Within Registry the plain name Component means this member function, so the class has to be
    // written bw::Component.
    static_assert(std::is_base_of_v<bw::Component, T>, "Registry::Component<T>: T must derive from bw::Component");
    TypeInfo& info = Add(name, typeid(T));
    // T needs a default constructor. The object is later deleted through bw::Component, which
    // requires a virtual destructor there.
    info.CreateComponent = [] { return std::unique_ptr<bw::Component>(new T()); };
    return TypeBuilder<T>(info);
}

template <class T>
TypeBuilder<T> Registry::Data(const std::string& name) {
    static_assert(std::is_base_of_v<DataAsset, T>, "Registry::Data<T>: T must derive from bw::DataAsset");
    TypeInfo& info = Add(name, typeid(T));
    // Built from a T*, the shared_ptr remembers to delete a T even though it is held as a
    // DataAsset.
    info.CreateData = [] { return std::shared_ptr<DataAsset>(new T()); };
    return TypeBuilder<T>(info);
}

// Reads every key of an object into the fields of a reflected value; keys in
// `skip` are left to the caller; an unknown key fails with UnknownField.
void ReadFields(const TypeInfo& info, void* obj, const Json& j, LoadContext& ctx,
                std::initializer_list<const char*> skip = {});

template <class T>
const TypeInfo& FieldTraits<T, std::enable_if_t<ReflectedStruct<T>>>::Info() {
    // Built on first use and then shared by all later calls. It is not entered in the Registry, so
    // a nested struct needs no registered name and cannot be looked up there.
    static const TypeInfo info = [] {
        TypeInfo i;
        i.Name = typeid(T).name();
        i.Type = typeid(T);
        TypeBuilder<T> b(i);
        T::Reflect(b);
        return i;
    }();
    return info;
}
template <class T>
void FieldTraits<T, std::enable_if_t<ReflectedStruct<T>>>::Read(const Json& j, T& v, LoadContext& ctx) {
    ctx.ExpectObject(j);
    // Members whose keys are absent from the JSON are left alone, so the defaults set by T's
    // constructor survive a partial object.
    ReadFields(Info(), &v, j, ctx);
}
template <class T>
void FieldTraits<T, std::enable_if_t<ReflectedStruct<T>>>::Remap(T& v, const Remapper& r) {
    // FieldInfo offers Copy but no separate remap step, so each field is copied back from a
    // snapshot, which remaps it on the way. Members that Reflect does not list keep the value they
    // already have.
    T copy = v;
    for (const FieldInfo& f : Info().Fields) f.Copy(&v, &copy, r);
}

} // namespace bw
