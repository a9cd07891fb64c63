/*
 * Turns the mesh renderers of one view into sorted, instanced OpenGL draws. A view runs in the
 * order Begin, Add for each renderer, Draw: Begin stores the camera, light and frustum planes that
 * Add culls and picks detail with, Add fills the item list, and Draw sorts, groups, uploads and
 * submits it, then empties it. Sorted order, batches and instance buffer share one index, so a
 * batch's Begin is also its first instance in the buffer. Items hold raw pointers, so materials
 * and meshes must outlive Draw. A current GL context is needed from construction on.
 */
#include "platform/render/Renderer3D.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/render/Gl.h"

#include "platform/render/ColorSpace.h"
#include "platform/render/GlContext.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Texture.h"

namespace bw {

namespace {

// 25 floats, so a stride of 100 bytes. UploadInstances writes this layout and PointInstances
// describes it to GL, so the three must change together.
constexpr size_t InstanceFloats = 16 + 9; // model matrix, normal matrix
constexpr GLsizei InstanceStride = GLsizei(InstanceFloats * sizeof(float));

// One opaque texel, repeated and unfiltered, gives the same colour at any texture coordinate.
// ApplyMaterial binds it where a material has no texture of its own.
std::shared_ptr<Texture> SolidTexture(uint8_t r, uint8_t g, uint8_t b) {
    return std::make_shared<Texture>(1, 1, std::vector<uint8_t>{r, g, b, 255},
                                     TextureDef{.Srgb = false, .Mipmaps = false, .Repeat = true, .Nearest = true});
}

// Texture properties that hold data (weights, masks) rather than colours are sampled as stored.
bool IsDataTexture(std::string_view name) { return name.ends_with("Pattern") || name.ends_with("Mask"); }

// Values a shader's property gets when the material does not set it.
float DefaultFloat(std::string_view name) {
    if (name == "_Glossiness") return 0.3f;
    if (name == "_Rim") return 0.25f;
    return 0.0f;
}

// Points the per-instance attributes at the batch's run of the instance buffer (bytes from its start).
void PointInstances(size_t base) {
    // A matrix attribute takes one location per column, here at bytes 0, 16, 32 and 48 of the
    // instance. Moving the pointers selects the batch's first instance: a batch that begins at
    // instance 3 has a base of 300. The mesh's vertex array and the instance buffer must be bound
    // already.
    for (unsigned i = 0; i < 4; ++i)
        glVertexAttribPointer(MeshAttributes::Model + i, 4, GL_FLOAT, GL_FALSE, InstanceStride,
                              reinterpret_cast<void*>(base + i * 4 * sizeof(float)));
    // The normal matrix follows the 64 bytes of the model matrix, tightly packed, with columns at
    // bytes 64, 76 and 88.
    for (unsigned i = 0; i < 3; ++i)
        glVertexAttribPointer(MeshAttributes::NormalMatrix + i, 3, GL_FLOAT, GL_FALSE, InstanceStride,
                              reinterpret_cast<void*>(base + (16 + i * 3) * sizeof(float)));
}
} // namespace

Renderer3D::Renderer3D(ShaderLibrary& shaders)
    : _shaders(shaders), _white(SolidTexture(255, 255, 255)), _red(SolidTexture(255, 0, 0)) {
    // GL names mean something only in the context that made them, so its generation is kept for
    // the destructor.
    _gen = GlContext::Generation();
    glGenBuffers(1, &_instanceBuffer);
    glGenVertexArrays(1, &_emptyVao);
}

Renderer3D::~Renderer3D() {
    // Once the context is gone, the same numbers could name another context's objects, so they are
    // deleted only while the generation still matches.
    if (GlContext::Owns(_gen)) {
        glDeleteBuffers(1, &_instanceBuffer);
        glDeleteVertexArrays(1, &_emptyVao);
    }
}

void Renderer3D::Begin(const ViewSetup& view, const ViewLighting& lighting) {
    _view = view;
    _light = lighting;
    _items.clear();
    _culled = 0;
    // Entries are keyed by address and not removed one by one, so past 512 the whole cache is
    // dropped; ProgramFor fills it again.
    if (_programOf.size() > 512) _programOf.clear(); // materials come and go (clones)
    // Frustum planes (Gribb & Hartmann) from the view-projection rows; normals point inwards.
    Mat4 m = glm::transpose(view.Projection * view.View);
    // After the transpose m[i] is row i of the view-projection. A point is inside when -w <= x <=
    // w, so r3 + r0 gives the left plane and r3 - r0 the right; y and z work alike.
    Vec4 r0 = m[0], r1 = m[1], r2 = m[2], r3 = m[3];
    _planes[0] = r3 + r0;
    _planes[1] = r3 - r0;
    _planes[2] = r3 + r1;
    _planes[3] = r3 - r1;
    _planes[4] = r3 + r2;
    _planes[5] = r3 - r2;
    // With unit normals the plane equation yields a distance in world units, which Add compares
    // with a radius. The floor avoids a division by zero.
    for (Vec4& p : _planes) p /= std::max(glm::length(Vec3(p)), 1e-20f);
    // glm indexes by column, then row: this element is 1 in an orthographic projection and 0 in a
    // perspective one.
    _orthographic = view.Projection[3][3] == 1.0f;
    // For a 60 degree vertical field of view and 1080 pixels this is 1.732 * 540, about 935.
    _pixelScale = view.Projection[1][1] * float(std::max(view.ViewportHeight, 1)) * 0.5f;
}

// Looks the program up by name only when something changed. Comparing the shader name and encoding
// also catches a material that switched shader, or a new one at a reused address. A null result is
// not kept as an answer, so the library is asked again next time.
ShaderProgram* Renderer3D::ProgramFor(const Material& m) {
    ProgramCache& c = _programOf[&m];
    if (!c.Program || c.Shader != m.Shader() || c.Encode != _view.EncodeSrgb) {
        c.Shader = m.Shader();
        c.Encode = _view.EncodeSrgb;
        c.Program = _shaders.Get(m.Shader(), _view.EncodeSrgb);
    }
    return c.Program;
}

void Renderer3D::Add(const MeshRenderer& r, const Mat4& model, int layer) {
    if (!r.Enabled || !r.Mesh || r.Mesh->SubmeshCount() == 0) return;
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    if (layer < 0 || layer >= 32 || !(_view.LayerMask & (1u << unsigned(layer)))) return;
    const Mesh& mesh = *r.Mesh;
    Mat4 mv = _view.View * model;
    // Culling by the bounding sphere.
    Vec3 centre = Vec3(model * Vec4(mesh.BoundsCenter(), 1));
    // The longest axis scales the sphere, so it still encloses a mesh stretched unevenly: a scale
    // of (1, 2, 1) turns a radius of 0.5 into 1.
    float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    if (scale <= 1e-12f) return; // collapsed to nothing
    float radius = mesh.BoundsRadius() * scale;
    for (const Vec4& p : _planes)
        if (glm::dot(Vec3(p), centre) + p.w < -radius) {
            ++_culled;
            return;
        }
    // View space looks along -z, so the negated z is positive in front of the camera.
    float depth = -(mv * Vec4(mesh.BoundsCenter(), 1)).z;
    // A negative determinant reverses the triangles' winding. SubmitBatches swaps the front face
    // for these, so they cannot share a batch with unmirrored ones.
    bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    // Detail by on-screen size: a knife stuck in the wheel is a few dozen pixels long.
    float pixels = _orthographic ? radius * _pixelScale : (depth > radius ? radius * _pixelScale / depth : 1e9f);
    pixels *= _detailScale;
    // The size is a radius, not a diameter. With a _pixelScale of 935, a radius of 0.5 at depth 5
    // gives 93.5 pixels and level 3; a detail scale of 4 makes that 374 and level 0. In
    // perspective, a sphere that reaches the camera's plane gets 1e9 and so level 0.
    int level = pixels >= 300.0f ? 0 : pixels >= 150.0f ? 1 : pixels >= 100.0f ? 2 : 3;
    Mesh& drawn = r.Mesh->Lod(level);
    for (int i = 0; i < drawn.SubmeshCount(); ++i) {
        if (drawn.Submeshes()[size_t(i)].IndexCount == 0) continue;
        Material* mat = r.MaterialFor(i);
        if (!mat) continue;
        ShaderProgram* prog = ProgramFor(*mat);
        if (!prog) continue;
        _items.push_back({prog, mat, &drawn, i, mirrored, mat->Blend != BlendMode::Opaque, mat->Queue, depth, model});
    }
}

// Uniform values belong to a program, so SubmitBatches repeats this whenever it changes programs.
// The program must be in use.
void Renderer3D::ApplyFrameUniforms(ShaderProgram& p) {
    p.Set("uViewProj", _view.Projection * _view.View);
    p.Set("uCameraPos", _view.CameraPosition);
    p.Set("uLightDir", _light.ToLight);
    p.Set("uLightColor", _light.LightColor);
    p.Set("uAmbient", _light.Ambient);
}

// Walks the program's slots rather than the material's properties, so a value the material leaves
// unset is written as a default and not inherited from the last material drawn with this program.
// Cull, blend and depth-write state follow.
void Renderer3D::ApplyMaterial(ShaderProgram& p, const Material& m) {
    int unit = 0;
    for (const ShaderProgram::PropertySlot& s : p.PropertySlots()) {
        const std::string& name = s.Name;
        switch (s.GlType) {
        case GL_FLOAT: glUniform1f(s.Location, m.GetFloat(name, DefaultFloat(name))); break;
        case GL_INT:
        case GL_BOOL: glUniform1i(s.Location, int(m.GetFloat(name, DefaultFloat(name)))); break;
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4: {
            // White leaves a colour factor neutral; other vectors start at zero. A property of the
            // same name but another kind keeps this default.
            Vec4 v = name.find("Color") != std::string::npos ? Vec4(1.0f) : Vec4(0.0f);
            for (const MaterialProperty& prop : m.Properties()) {
                if (prop.Name != name) continue;
                if (prop.Kind == PropertyKind::Color) v = SrgbToLinear(prop.Value);
                else if (prop.Kind == PropertyKind::Vector) v = prop.Value;
                break;
            }
            if (s.GlType == GL_FLOAT_VEC3) glUniform3f(s.Location, v.x, v.y, v.z);
            else glUniform4f(s.Location, v.x, v.y, v.z, v.w);
            break;
        }
        case GL_SAMPLER_2D: {
            std::shared_ptr<Texture> tex = m.GetTexture(name);
            bool data = IsDataTexture(name);
            // Red puts the full weight on a pattern's first channel; a missing mask or colour
            // texture reads as 1 throughout.
            if (!tex) tex = name.ends_with("Pattern") ? _red : _white;
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            GLuint gl = tex->GlName(!data && tex->Def().Srgb);
            glBindTexture(GL_TEXTURE_2D, gl);
            glUniform1i(s.Location, unit);
            ++unit;
            break;
        }
        default: break;
        }
    }
    // Later code that binds a texture without choosing a unit then works on unit 0.
    glActiveTexture(GL_TEXTURE0);
    p.Set("uOpaque", m.Blend == BlendMode::Opaque ? 1.0f : 0.0f);

    if (m.Cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(m.Cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    switch (m.Blend) {
    case BlendMode::Opaque: glDisable(GL_BLEND); break;
    case BlendMode::Alpha:
        glEnable(GL_BLEND);
        // Alpha has its own factors so that a transparent target gathers true coverage: 0.5 drawn
        // over 0 stores 0.5, where the colour factors would store 0.25.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Additive:
        glEnable(GL_BLEND);
        // Adds light but leaves the target's alpha as it was.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
    glDepthMask(m.DepthWrite ? GL_TRUE : GL_FALSE);
}

void Renderer3D::Draw(RenderStats& stats, const Background* background) {
    stats.Culled += _culled;
    // A view with nothing to draw still gets its background.
    if (_items.empty()) {
        if (background) DrawGradient(*background);
        return;
    }
    SortItems();
    GroupBatches();
    UploadInstances();
    SubmitBatches(stats, background);
    _items.clear();
}

// Sorts indices, so the items with their matrices stay in place.
void Renderer3D::SortItems() {
    const size_t n = _items.size();
    _order.resize(n);
    for (size_t i = 0; i < n; ++i) _order[i] = uint32_t(i);
    std::sort(_order.begin(), _order.end(), [this](uint32_t ia, uint32_t ib) {
        const Item& a = _items[ia];
        const Item& b = _items[ib];
        if (a.Transparent != b.Transparent) return !a.Transparent;
        if (a.Queue != b.Queue) return a.Queue < b.Queue;
        // Blending depends on order, so depth outranks state here; for opaque items it comes last,
        // as the depth test settles visibility. The pointer comparisons below only bring equal
        // states together.
        if (a.Transparent && a.Depth != b.Depth) return a.Depth > b.Depth; // far to near
        if (a.Program != b.Program) return a.Program < b.Program;
        if (a.Mat != b.Mat) return a.Mat < b.Mat;
        if (a.MeshPtr != b.MeshPtr) return a.MeshPtr < b.MeshPtr;
        if (a.Submesh != b.Submesh) return a.Submesh < b.Submesh;
        if (a.Mirrored != b.Mirrored) return a.Mirrored < b.Mirrored;
        return a.Depth < b.Depth; // near to far inside a batch: less overdraw
    });
}

void Renderer3D::GroupBatches() {
    const size_t n = _order.size();
    _batches.clear();
    for (size_t k = 0; k < n;) {
        const Item& a = _items[_order[k]];
        size_t end = k + 1;
        // Only neighbours merge, which keeps the blending order: transparent items of materials A,
        // A, B, A become three batches.
        while (end < n) {
            const Item& b = _items[_order[end]];
            if (b.Program != a.Program || b.Mat != a.Mat || b.MeshPtr != a.MeshPtr || b.Submesh != a.Submesh ||
                b.Mirrored != a.Mirrored || b.Transparent != a.Transparent)
                break;
            ++end;
        }
        _batches.push_back({k, end});
        k = end;
    }
}

void Renderer3D::UploadInstances() {
    const size_t n = _order.size();
    _instanceData.resize(n * InstanceFloats);
    for (size_t k = 0; k < n; ++k) {
        const Item& it = _items[_order[k]];
        float* dst = &_instanceData[k * InstanceFloats];
        std::memcpy(dst, glm::value_ptr(it.Model), 16 * sizeof(float));
        // The inverse transpose keeps normals perpendicular to surfaces under uneven scale: (1, 2,
        // 1) becomes (1, 0.5, 1).
        glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(it.Model)));
        std::memcpy(dst + 16, glm::value_ptr(normal), 9 * sizeof(float));
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    const size_t bytes = n * size_t(InstanceStride);
    // Growing at least twofold keeps reallocations rare: with room for 10 instances (1000 bytes),
    // an eleventh raises it to 2000. It does not shrink.
    if (bytes > _instanceCapacity) _instanceCapacity = std::max(bytes, _instanceCapacity * 2);
    // Orphan the previous contents so the driver never waits for draws still reading them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_instanceCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), _instanceData.data());
}

void Renderer3D::SubmitBatches(RenderStats& stats, const Background* background) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    ShaderProgram* curProgram = nullptr;
    const Material* curMaterial = nullptr;
    // No background counts as one already drawn, so the pointer is not followed below.
    bool backgroundDrawn = background == nullptr;
    for (const Batch& batch : _batches) {
        const Item& a = _items[_order[batch.Begin]];
        if (a.Transparent && !backgroundDrawn) {
            // Behind the blended objects, over the pixels no opaque object covered.
            glBindVertexArray(0);
            DrawGradient(*background);
            backgroundDrawn = true;
            // The gradient changed the program, blending, culling and depth writes, so the next
            // batch must set them all again.
            curProgram = nullptr;
            curMaterial = nullptr;
        }
        if (a.Program != curProgram) {
            a.Program->Use();
            ApplyFrameUniforms(*a.Program);
            curProgram = a.Program;
            curMaterial = nullptr;
        }
        if (a.Mat != curMaterial) {
            ApplyMaterial(*a.Program, *a.Mat);
            curMaterial = a.Mat;
        }
        const GLsizei count = GLsizei(batch.End - batch.Begin);
        glFrontFace(a.Mirrored ? GL_CW : GL_CCW);
        GLuint vao = a.MeshPtr->Upload();
        // A mesh without a vertex array is skipped before it is counted.
        if (!vao) continue;
        glBindVertexArray(vao);
        // glVertexAttribPointer records the buffer bound at that moment, and binding a vertex
        // array does not restore that binding.
        glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
        PointInstances(batch.Begin * size_t(InstanceStride));
        const Submesh& sm = a.MeshPtr->Submeshes()[size_t(a.Submesh)];
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.IndexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(size_t(sm.FirstIndex) * sizeof(uint32_t)), count);
        stats.Triangles += size_t(sm.IndexCount / 3) * size_t(count);
        stats.DrawCalls += 1;
        stats.Instances += count;
        if (_view.Outlines && !a.Transparent && a.Mat->GetFloat("_OutlineWidth") > 0.0f) {
            DrawOutline(*a.Mat, sm, count, stats);
            // The outline pass left its own program and state behind, so the next batch applies
            // both afresh.
            curProgram = nullptr;
            curMaterial = nullptr;
        }
    }
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    // A depth mask left off would also block later depth clears.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Reached when no transparent batch triggered the background earlier.
    if (!backgroundDrawn) DrawGradient(*background);
}

// Reuses the vertex array, instance pointers and front face that SubmitBatches has just set for
// the batch, so it must run straight after that batch's draw.
void Renderer3D::DrawOutline(const Material& m, const Submesh& sm, int count, RenderStats& stats) {
    ShaderProgram* p = _shaders.Get("outline", _view.EncodeSrgb);
    if (!p) return;
    p->Use();
    ApplyFrameUniforms(*p);
    p->Set("uOpaque", 1.0f);
    p->Set("_OutlineColor", SrgbToLinear(m.GetColor("_OutlineColor", Color(1.0f))));
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float w = float(std::max(viewport[2], 1)), h = float(std::max(viewport[3], 1));
    // The rim's width is given in thousandths of the view's height: the same share of the picture at any size.
    const float pixels = std::max(m.GetFloat("_OutlineWidth") * h / 1000.0f, 1.0f);
    // Behind the object itself (drawn already), in front of what lies more than a few centimetres behind it.
    p->Set("uDepthBias", 0.0003f);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The square root of one half makes the diagonal shifts as long as the straight ones.
    static constexpr float d = 0.70710678f;
    const Vec2 around[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
    for (Vec2 dir : around) {
        // Normalised coordinates span 2 across the viewport, hence the factor of 2. A width of 3
        // at 1920 x 1080 is 3.24 pixels, or 0.003375 in x.
        p->Set("uClipOffset", Vec2(dir.x * pixels * 2.0f / w, dir.y * pixels * 2.0f / h));
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(sm.IndexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(size_t(sm.FirstIndex) * sizeof(uint32_t)), GLsizei(count));
        stats.DrawCalls += 1;
    }
}

void Renderer3D::DrawGradient(const Background& bg) {
    ShaderProgram* p = _shaders.Get("sky", _view.EncodeSrgb);
    if (!p) return;
    p->Use();
    p->Set("uBottom", SrgbToLinear(bg.Bottom));
    p->Set("uTop", SrgbToLinear(bg.Top));
    // At the far plane, depth-tested without writing: only where nothing was drawn.
    glEnable(GL_DEPTH_TEST);
    // Equality must pass, because the gradient's depth equals the cleared value of 1.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(_emptyVao);
    // The empty vertex array supplies no attributes, so the shader has to derive the three corners
    // from the vertex index.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

} // namespace bw
