// ShaderProgram: a linked GLSL 3.30 vertex + fragment program with a cache of
// uniform locations by name. Vertex inputs follow the renderer's fixed layout
// (see MeshAttributes below), so any program can draw any mesh, instanced.
// Made by the ShaderLibrary from files, or by CompileProgram from sources
// (the UI's own shaders).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"

namespace bw {

// Vertex attribute locations every mesh program uses.
namespace MeshAttributes {
constexpr unsigned Position = 0;     // vec3
constexpr unsigned Normal = 1;       // vec3
constexpr unsigned Uv = 2;           // vec2
constexpr unsigned Color = 3;        // vec4, linear
constexpr unsigned Model = 4;        // mat4 per instance: locations 4..7
constexpr unsigned NormalMatrix = 8; // mat3 per instance: locations 8..10
} // namespace MeshAttributes

class ShaderProgram {
public:
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    const std::string& Name() const { return _name; }
    unsigned GlName() const { return _program; }
    // Location of a uniform, -1 when the program has none of that name (cached).
    int Uniform(std::string_view name);

    // An active uniform whose name starts with '_': a material property slot.
    struct PropertySlot {
        std::string Name;
        unsigned GlType = 0; // GL_FLOAT, GL_FLOAT_VEC4, GL_SAMPLER_2D, ...
        int Location = -1;
    };
    // The program's material property slots, in link order.
    const std::vector<PropertySlot>& PropertySlots() const { return _slots; }

    // Makes the program current.
    void Use() const;
    // Setters for the current program; a missing uniform is ignored.
    void Set(std::string_view name, float v);
    void Set(std::string_view name, int v);
    void Set(std::string_view name, Vec2 v);
    void Set(std::string_view name, Vec3 v);
    void Set(std::string_view name, Vec4 v);
    void Set(std::string_view name, const Mat4& m);

private:
    friend Result<std::shared_ptr<ShaderProgram>> CompileProgram(const std::string&, const std::string&,
                                                                 const std::string&);
    ShaderProgram() = default;
    std::string _name;
    unsigned _program = 0;
    uint32_t _gen = 0;
    std::unordered_map<std::string, int> _uniforms;
    std::vector<PropertySlot> _slots;
};

// The GLSL ES 3.00 (WebGL 2) variant of a "#version 330 core" source: it opens
// with "#version 300 es" and default precisions (ES allows nothing before the
// version, not even a comment), and the desktop version line is dropped; the rest,
// written to the subset both languages share, is kept. Other sources pass as they are.
std::string ToGlslEs(const std::string& source);

// Compiles and links a program (needs a live GL context); the error carries the
// GLSL log and names the program. Binds the mesh attribute locations.
Result<std::shared_ptr<ShaderProgram>> CompileProgram(const std::string& name, const std::string& vertexSource,
                                                      const std::string& fragmentSource);

} // namespace bw
