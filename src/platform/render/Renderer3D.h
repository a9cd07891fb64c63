// Renderer3D: one view's draw list. Renderers are added with their world
// placement, culled against the view frustum, sorted (opaque by shader,
// material and mesh, near to far; transparent far to near) and drawn in
// instanced batches: every instance's model and normal matrices go into one
// streamed buffer per view, so the 512 stuck knives that share a mesh and a
// material cost one draw call. A mesh small on screen is drawn from one of its
// simplified levels of detail (Mesh::Lod). Internal to bw_render.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"

namespace bw {

class Material;
class Mesh;
class MeshRenderer;
class ShaderLibrary;
class ShaderProgram;
class Texture;
struct Submesh;
struct RenderStats;

// Light of a view, linear RGB.
struct ViewLighting {
    Vec3 ToLight{0.35f, 0.8f, 0.5f}; // unit vector towards the light
    Vec3 LightColor{1.0f};           // colour x intensity
    Vec3 Ambient{0.1f};
};

struct ViewSetup {
    Mat4 View{1.0f};
    Mat4 Projection{1.0f};
    Vec3 CameraPosition{0.0f};
    uint32_t LayerMask = 0xffffffffu;
    bool EncodeSrgb = false; // the shader writes sRGB itself (target without sRGB writes)
    int ViewportHeight = 1;  // pixels, for choosing mesh detail by on-screen size
    bool Outlines = true;    // materials with an "_OutlineWidth" get their rim
};

class Renderer3D {
public:
    explicit Renderer3D(ShaderLibrary& shaders);
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    // Scales the on-screen size by which detail levels are chosen (> 1: more detail).
    void SetDetailScale(float scale) { _detailScale = std::max(scale, 0.01f); }
    // Starts a view: clears the draw list.
    void Begin(const ViewSetup& view, const ViewLighting& lighting);
    // Adds a renderer at world placement model (skipped when culled or incomplete).
    void Add(const MeshRenderer& renderer, const Mat4& model, int layer);
    // Behind everything: a vertical gradient between two sRGB colours.
    struct Background {
        Color Bottom{0.0f};
        Color Top{0.0f};
    };
    // Draws the list into the bound framebuffer, the background (if any) after
    // the opaque objects where none stands; adds to stats.
    void Draw(RenderStats& stats, const Background* background = nullptr);

private:
    struct Item {
        ShaderProgram* Program;
        Material* Mat;
        Mesh* MeshPtr;
        int Submesh;
        bool Mirrored;
        bool Transparent;
        int Queue;
        float Depth; // metres in front of the camera
        Mat4 Model;
    };
    ShaderLibrary& _shaders;
    ViewSetup _view;
    ViewLighting _light;
    Vec4 _planes[6];
    float _pixelScale = 1; // on-screen radius in pixels of a 1 m sphere at 1 m (perspective) or anywhere (ortho)
    bool _orthographic = false;
    float _detailScale = 1;
    std::vector<Item> _items;
    int _culled = 0;
    std::vector<uint32_t> _order;
    std::vector<float> _instanceData;
    unsigned _instanceBuffer = 0;
    size_t _instanceCapacity = 0;
    unsigned _emptyVao = 0;
    struct Batch {
        size_t Begin = 0, End = 0; // a run of _order drawn with one call
    };
    std::vector<Batch> _batches;
    uint32_t _gen = 0;
    std::shared_ptr<Texture> _white, _red;
    struct ProgramCache {
        std::string Shader;
        bool Encode = false;
        ShaderProgram* Program = nullptr;
    };
    std::unordered_map<const Material*, ProgramCache> _programOf;

    ShaderProgram* ProgramFor(const Material& m);
    // The steps of Draw, in order.
    void SortItems();       // _order: opaque before transparent, then by queue, state and depth
    void GroupBatches();    // _batches: runs of _order that one instanced call draws
    void UploadInstances(); // every item's model and normal matrices, in _order, into the instance buffer
    void SubmitBatches(RenderStats& stats, const Background* background); // state changes and draw calls
    void DrawGradient(const Background& bg);
    // An opaque batch's rim: its material's "_OutlineWidth" (thousandths of the
    // view's height) in "_OutlineColor", drawn around it by eight shifted copies.
    void DrawOutline(const Material& m, const Submesh& sm, int count, RenderStats& stats);
    void ApplyFrameUniforms(ShaderProgram& p);
    void ApplyMaterial(ShaderProgram& p, const Material& m);
};

} // namespace bw
