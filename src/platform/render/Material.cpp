/*
 * Keeps a material's properties in one flat list searched by name, and builds a material from its
 * JSON description. The property setters go through Slot, which finds or adds the entry and raises
 * the version; the typed getters go through FindProp, which also demands the matching kind.
 * ReadMaterial walks the keys of the "material" object and hands each property to ReadProperty,
 * which picks a setter from the JSON type. Bad values leave both as a LoadFailure, which
 * ReadMaterial turns into the returned error.
 */
#include "platform/render/Material.h"

#include "platform/render/Texture.h"

namespace bw {

namespace {
constexpr EnumName<BlendMode> BlendNames[] = {
    {"opaque", BlendMode::Opaque}, {"alpha", BlendMode::Alpha}, {"additive", BlendMode::Additive}};
constexpr EnumName<CullMode> CullNames[] = {
    {"back", CullMode::Back}, {"front", CullMode::Front}, {"off", CullMode::Off}};
} // namespace

// The unnamed argument only selects the overload; the span stays valid because the table has
// static storage.
std::span<const EnumName<BlendMode>> EnumNames(BlendMode) { return BlendNames; }
std::span<const EnumName<CullMode>> EnumNames(CullMode) { return CullNames; }

Material::Material(std::string shader) : _shader(std::move(shader)) {}

void Material::SetShader(std::string name) {
    _shader = std::move(name);
    ++_version;
}

// Matches by name alone, so a name has one entry and setting it as another kind converts that
// entry. The version rises before the caller writes the value. The reference points into _props
// and holds only until the next entry is added.
MaterialProperty& Material::Slot(std::string_view name, PropertyKind kind) {
    ++_version;
    for (MaterialProperty& p : _props)
        if (p.Name == name) {
            p.Kind = kind;
            return p;
        }
    _props.push_back({std::string(name), kind, Vec4(0.0f), nullptr});
    return _props.back();
}

// A property of the right name but another kind counts as absent: after SetColor("_A", c),
// GetFloat("_A", 0.5f) gives 0.5.
const MaterialProperty* Material::FindProp(std::string_view name, PropertyKind kind) const {
    for (const MaterialProperty& p : _props)
        if (p.Name == name && p.Kind == kind) return &p;
    return nullptr;
}

void Material::SetColor(std::string_view name, Color srgb) {
    MaterialProperty& p = Slot(name, PropertyKind::Color);
    p.Value = srgb;
    // The entry may have been a texture before; dropping the pointer releases it.
    p.Tex.reset();
}

Color Material::GetColor(std::string_view name, Color fallback) const {
    const MaterialProperty* p = FindProp(name, PropertyKind::Color);
    return p ? p->Value : fallback;
}

void Material::SetVector(std::string_view name, Vec4 value) {
    MaterialProperty& p = Slot(name, PropertyKind::Vector);
    p.Value = value;
    p.Tex.reset();
}

Vec4 Material::GetVector(std::string_view name, Vec4 fallback) const {
    const MaterialProperty* p = FindProp(name, PropertyKind::Vector);
    return p ? p->Value : fallback;
}

void Material::SetFloat(std::string_view name, float value) {
    MaterialProperty& p = Slot(name, PropertyKind::Float);
    p.Value = Vec4(value, 0, 0, 0);
    p.Tex.reset();
}

float Material::GetFloat(std::string_view name, float fallback) const {
    const MaterialProperty* p = FindProp(name, PropertyKind::Float);
    return p ? p->Value.x : fallback;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    MaterialProperty& p = Slot(name, PropertyKind::Texture);
    // Clears numbers left from an earlier kind. A null texture keeps its entry, so HasProperty
    // still answers true.
    p.Value = Vec4(0.0f);
    p.Tex = std::move(texture);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    const MaterialProperty* p = FindProp(name, PropertyKind::Texture);
    return p ? p->Tex : nullptr;
}

bool Material::HasProperty(std::string_view name) const {
    for (const MaterialProperty& p : _props)
        if (p.Name == name) return true;
    return false;
}

std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(_shader);
    // Copies the texture pointers, not the textures, so both materials share them. The version is
    // not copied: the clone starts again at 1.
    m->_props = _props;
    m->Blend = Blend;
    m->Cull = Cull;
    m->DepthWrite = DepthWrite;
    m->Queue = Queue;
    m->Name = Name;
    return m;
}

namespace {

// Chooses the kind from the JSON type alone, so a file can give floats, colours and textures but
// no Vector property: an array becomes a colour.
void ReadProperty(Material& m, const std::string& key, const Json& v, LoadContext& ctx) {
    LoadContext::Scope scope(ctx, key);
    if (key.empty()) ctx.Fail(ErrorCode::InvalidValue, "a property needs a name");
    if (v.is_number()) {
        float f = 0;
        FieldTraits<float>::Read(v, f, ctx);
        m.SetFloat(key, f);
    } else if (v.is_string() && !v.get<std::string>().empty() && v.get<std::string>()[0] == '#') {
        Vec4 c{1.0f};
        FieldTraits<Vec4>::Read(v, c, ctx);
        m.SetColor(key, c);
    } else if (v.is_string()) {
        auto tex = ctx.AssetStore->Load<Texture>(v.get<std::string>());
        // Fail must not return here, as the next line takes the texture out of the result.
        if (!tex) ctx.Fail(ErrorCode::MissingAsset, tex.GetError().Message);
        m.SetTexture(key, tex.Value());
    } else if (v.is_array()) {
        // Starts at white, so a component the reader leaves untouched stays 1.
        Vec4 c{1.0f};
        FieldTraits<Vec4>::Read(v, c, ctx);
        m.SetColor(key, c);
    } else {
        ctx.Fail(ErrorCode::WrongType,
                 std::string("expected a number, a colour or a texture path, found ") + JsonTypeName(v));
    }
}

} // namespace

Result<std::shared_ptr<Material>> ReadMaterial(Assets& assets, const std::string& relPath, const Json& document,
                                               const std::function<bool(const std::string&)>& shaderExists) {
    LoadContext ctx(relPath, &assets);
    // Tested before the try block, so this error builds its own path prefix instead of taking it
    // from the context.
    if (!document.is_object() || !document.contains("material"))
        return MakeError(ErrorCode::WrongType, relPath + ": /: expected an object with a \"material\" key");
    auto material = std::make_shared<Material>();
    try {
        LoadContext::Scope top(ctx, "material");
        const Json& d = document.at("material");
        ctx.ExpectObject(d);
        for (auto it = d.begin(); it != d.end(); ++it) {
            // Names the key being read in the context for as long as this pass of the loop lasts.
            LoadContext::Scope s(ctx, it.key());
            const std::string& key = it.key();
            const Json& v = it.value();
            if (key == "shader") {
                ctx.ExpectString(v);
                std::string name = v.get<std::string>();
                // The name becomes part of a path under shaders/, so separators and dots are
                // refused.
                bool safe = !name.empty() && name.find_first_of("/\\.") == std::string::npos;
                if (!safe) ctx.Fail(ErrorCode::InvalidValue, "a shader name is a plain name such as \"lit\"");
                // An empty shaderExists skips this check.
                if (shaderExists && !shaderExists(name))
                    ctx.Fail(ErrorCode::MissingAsset, "no shader named \"" + name + "\" (shaders/" + name + ".frag)");
                material->SetShader(name);
            } else if (key == "blend") {
                FieldTraits<BlendMode>::Read(v, material->Blend, ctx);
                // Asks the whole object for depthWrite, not just the keys read so far, so key
                // order does not matter: "alpha" alone turns depth writing off, while "alpha" with
                // "depthWrite": true leaves it on.
                if (material->Blend != BlendMode::Opaque && !d.contains("depthWrite")) material->DepthWrite = false;
            } else if (key == "cull") {
                FieldTraits<CullMode>::Read(v, material->Cull, ctx);
            } else if (key == "depthWrite") {
                FieldTraits<bool>::Read(v, material->DepthWrite, ctx);
            } else if (key == "queue") {
                FieldTraits<int>::Read(v, material->Queue, ctx);
            } else if (key == "properties") {
                ctx.ExpectObject(v);
                for (auto p = v.begin(); p != v.end(); ++p) ReadProperty(*material, p.key(), p.value(), ctx);
            } else {
                ctx.Fail(ErrorCode::UnknownField,
                         "unknown material field \"" + key + "\" (shader, blend, cull, depthWrite, queue, properties)");
            }
        }
    } catch (const LoadFailure& f) {
        // The half-filled material is dropped here; the caller gets a complete one or an error.
        return f.Err;
    }
    return material;
}

} // namespace bw
