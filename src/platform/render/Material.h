// Material: a shader and named properties (colours, vectors, floats, textures)
// that the shader reads as uniforms of the same name ("_Color", "_ColorR",
// "_MainTex", "_Glossiness"). A material is shared: every renderer that uses it
// sees a change made through it at the next frame. Colours are given in sRGB,
// as designers pick them, and converted to linear light for shading.
//
// Data: { "material": { "shader": "lit", "blend": "opaque", "cull": "back",
//         "queue": 0, "properties": { "_Color": "#ffffff", "_ColorR": [1,0,0,1],
//         "_MainTex": "textures/x.png", "_Glossiness": 0.3 } } }
// A string property is a colour when it starts with '#', else a texture path;
// an array of 3 or 4 numbers is a colour; a number is a float. A texture
// property whose name ends in "Pattern" or "Mask" holds weights, not colours,
// and is sampled as stored (the wheel's "_Pattern"). A property the material
// leaves unset reads white (colours, textures; "_Pattern": red only), 0.3
// ("_Glossiness"), 0.25 ("_Rim") or 0 (other numbers). An opaque material
// with "_OutlineWidth" above 0 (thousandths of the view's height) is drawn
// with a rim of flat "_OutlineColor" around its silhouette (high contrast).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Math.h"
#include "platform/core/Reflect.h"

namespace bw {

class Texture;

enum class BlendMode { Opaque, Alpha, Additive };
enum class CullMode { Back, Front, Off };
std::span<const EnumName<BlendMode>> EnumNames(BlendMode);
std::span<const EnumName<CullMode>> EnumNames(CullMode);

enum class PropertyKind { Color, Vector, Float, Texture };

struct MaterialProperty {
    std::string Name;
    PropertyKind Kind = PropertyKind::Float;
    Vec4 Value{0.0f};             // Color: sRGB RGBA; Vector: as given; Float: x
    std::shared_ptr<Texture> Tex; // Texture
};

class Material : public Asset {
public:
    explicit Material(std::string shader = "lit");

    // Shader name: a program built from shaders/<name>.frag (and <name>.vert or mesh.vert).
    const std::string& Shader() const { return _shader; }
    void SetShader(std::string name);

    // Colour in sRGB RGBA (0..1); the shader receives it in linear light.
    void SetColor(std::string_view name, Color srgb);
    // The colour, or fallback when the material has no such colour.
    Color GetColor(std::string_view name, Color fallback = Color(1.0f)) const;
    // A vector passed to the shader as given (no colour conversion).
    void SetVector(std::string_view name, Vec4 value);
    Vec4 GetVector(std::string_view name, Vec4 fallback = Vec4(0.0f)) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    // A texture (null clears it: the shader then samples white).
    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const;
    const std::vector<MaterialProperty>& Properties() const { return _props; }

    BlendMode Blend = BlendMode::Opaque; // Alpha and Additive draw after the opaque pass, far to near
    CullMode Cull = CullMode::Back;
    bool DepthWrite = true; // transparent materials usually turn this off
    int Queue = 0;          // draw order within its pass: lower first

    // Bumped on every change (renderer caching).
    uint64_t Version() const { return _version; }
    // A separate copy (same shader, properties and textures) for per-object changes.
    std::shared_ptr<Material> Clone() const;

private:
    std::string _shader;
    std::vector<MaterialProperty> _props;
    uint64_t _version = 1;

    MaterialProperty& Slot(std::string_view name, PropertyKind kind);
    const MaterialProperty* FindProp(std::string_view name, PropertyKind kind) const;
};

// Reads a material file (see above). shaderExists tells whether a shader name is known;
// an unknown one fails the file with MissingAsset.
Result<std::shared_ptr<Material>> ReadMaterial(Assets& assets, const std::string& relPath, const Json& document,
                                               const std::function<bool(const std::string&)>& shaderExists);

} // namespace bw
