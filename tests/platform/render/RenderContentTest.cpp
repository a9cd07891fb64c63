// Headless: meshes, textures and materials load from content files with the
// errors the content pipeline relies on; renderers find their materials.
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include "GltfTestFiles.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshShapes.h"
#include "platform/render/Render.h"
#include "platform/render/Texture.h"
#include "platform/tween/TweenPlayer.h"
#include "support/EngineFixture.h"

namespace bw::testing {
namespace {

// The render system is not installed during set-up but by the first call to R(), so tests that
// only need mesh or texture functions run without it.
class RenderContentTest : public EngineFixture {
protected:
    void RegisterTypes() override {
        RegisterTweenTypes();
        RegisterRenderTypes();
    }
    // Installs the render system at most once per test. GoogleTest makes a new fixture object for
    // each test, so the flag starts out false every time.
    Engine& R() {
        if (!_installed) {
            InstallRender(E());
            _installed = true;
        }
        return E();
    }
    // Byte i of the image is i * 7 cut to 8 bits, which lets a test predict any byte it reads
    // back. The ASSERT only leaves this helper: a failed write is reported, but the calling test
    // goes on.
    void WritePng(const std::string& rel, int w, int h) {
        std::vector<uint8_t> px(size_t(w * h * 4));
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
        std::filesystem::path p = _assets.Path() / rel;
        // stbi_write_png does not create folders, so the parent has to exist first.
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(stbi_write_png(p.string().c_str(), w, h, 4, px.data(), w * 4));
    }
    bool _installed = false;
};

// A mesh from a file is counted, bounded and split at load but holds no geometry
// until asked for it; asked, it reads the file again, every attribute in place, in
// lists sized to what they hold.
TEST_F(RenderContentTest, GltfMeshKeepsItsAttributesPrimitivesAndPlacement) {
    // The tint differs in red, green and blue, so swapped channels would be noticed.
    auto box = MakeBox({0.8f, 0.8f, 0.8f}, Color(0.5f, 0.25f, 1.0f, 1.0f));
    WriteAsset("meshes/box.gltf", GltfFrom(*box, {.NodeTranslation = {0, 2, 0}, .SplitAt = 4}));
    auto mesh = R().GetAssets().Load<Mesh>("meshes/box.gltf");
    ASSERT_TRUE(mesh.Ok()) << mesh.GetError().Message;
    const Mesh& m = *mesh.Value();
    // This check has to come before the first call to Vertices() or Indices(), which reads the
    // geometry and makes HoldsData() true.
    EXPECT_FALSE(m.HoldsData()) << "nothing held between the load and the first use";
    // Each primitive brings its own copy of the vertices it uses.
    const size_t nv = box->Vertices().size();
    EXPECT_EQ(m.VertexCount(), 2 * nv);
    EXPECT_EQ(m.TriangleCount(), 12u);
    ASSERT_EQ(m.SubmeshCount(), 2);
    // SplitAt = 4 cuts the box's 12 triangles into 4 and 8, hence 12 indices and then 24 starting
    // at index 12.
    EXPECT_EQ(m.Submeshes()[0].IndexCount, 12u);
    EXPECT_EQ(m.Submeshes()[1].FirstIndex, 12u);
    EXPECT_EQ(m.Submeshes()[1].IndexCount, 24u);
    // A box 0.8 high reaches 0.4 either side of its centre, and the node's translation lifts that
    // centre to y = 2. The bounds therefore include the node's placement.
    EXPECT_NEAR(m.BoundsMin().y, 1.6f, 1e-5f);
    EXPECT_NEAR(m.BoundsMax().y, 2.4f, 1e-5f);
    EXPECT_NEAR(m.BoundsMax().x, 0.4f, 1e-5f);

    ASSERT_EQ(m.Vertices().size(), 2 * nv);
    for (size_t i = 0; i < m.Vertices().size(); ++i) {
        EXPECT_EQ(m.Vertices()[i].Tint, Color(0.5f, 0.25f, 1.0f, 1.0f));
        // Both primitives copy the box's vertices in their original order, so vertex nv + k
        // matches box vertex k, and i % nv finds it. Only positions take the node's translation;
        // normals must stay as they were.
        EXPECT_EQ(m.Vertices()[i].Uv, box->Vertices()[i % nv].Uv);
        EXPECT_EQ(m.Vertices()[i].Normal, box->Vertices()[i % nv].Normal);
        EXPECT_EQ(m.Vertices()[i].Position, box->Vertices()[i % nv].Position + Vec3(0, 2, 0));
    }
    ASSERT_EQ(m.Indices().size(), 36u);
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(m.Indices()[i], box->Indices()[i]) << "the first primitive";
    // The second primitive's vertices start at nv in the joined list, so its indices are shifted
    // by that much.
    for (size_t i = 12; i < 36; ++i) EXPECT_EQ(m.Indices()[i], box->Indices()[i] + nv) << "the second one";
    EXPECT_TRUE(m.HoldsData()) << "kept once read, for whoever asks again";
    // Two primitives built one after the other: grown as they came, the lists would hold spare room.
    EXPECT_EQ(m.Vertices().capacity(), m.Vertices().size());
    EXPECT_EQ(m.Indices().capacity(), m.Indices().size());
    EXPECT_EQ(R().GetAssets().Load<Mesh>("meshes/box.gltf").Value(), mesh.Value()) << "loaded once, shared";
}

TEST_F(RenderContentTest, GltfWithoutNormalsGetsOutwardNormals) {
    WriteAsset("meshes/bare.gltf", GltfFrom(*MakeBox(), {.Normals = false, .Uvs = false, .Colors = false}));
    auto mesh = R().GetAssets().Load<Mesh>("meshes/bare.gltf");
    ASSERT_TRUE(mesh.Ok()) << mesh.GetError().Message;
    for (const Vertex& v : mesh.Value()->Vertices()) {
        EXPECT_NEAR(glm::length(v.Normal), 1.0f, 1e-4f);
        // This works because the box surrounds the origin: a vertex position then points away from
        // the centre, and an inward normal would give a negative product.
        EXPECT_GT(glm::dot(v.Normal, v.Position), 0.0f);
        // With no colours in the file, the tint falls back to white.
        EXPECT_EQ(v.Tint, Color(1.0f));
    }
}

TEST_F(RenderContentTest, DetailLevelsShrinkAndKeepTheShape) {
    // 400 segments leave enough triangles for three levels that each have to be smaller than the
    // last.
    auto wheel = MakeCylinder(1.0f, 0.3f, 400);
    const size_t full = wheel->TriangleCount();
    size_t previous = full;
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        Mesh& lod = wheel->Lod(level);
        EXPECT_LT(lod.TriangleCount(), previous);
        // Materials are chosen by submesh index, so a detail level has to keep the same number of
        // submeshes.
        EXPECT_EQ(lod.SubmeshCount(), wheel->SubmeshCount());
        EXPECT_NEAR(lod.BoundsRadius(), wheel->BoundsRadius(), 0.1f) << "the silhouette stays";
        // A level has its own vertex list, so its indices are checked against that list and not
        // against the full mesh's.
        for (uint32_t i : lod.Indices()) ASSERT_LT(i, lod.Vertices().size());
        previous = lod.TriangleCount();
    }
    EXPECT_LE(wheel->Lod(3).TriangleCount(), 80u);
    // Level 0 is the mesh itself, compared by address, not a copy.
    EXPECT_EQ(&wheel->Lod(0), wheel.get());
    auto box = MakeBox();
    EXPECT_EQ(&box->Lod(3), box.get()) << "a mesh that is already small is its own detail level";
}

TEST_F(RenderContentTest, BadGltfFilesFailWithAParseError) {
    using Json = nlohmann::json;
    // With only positions written, accessor 0 is POSITION and accessor 1 holds the indices. The
    // cases below rely on that order, and each one damages its own copy of this valid document.
    Json good = Json::parse(GltfFrom(*MakeQuad(), {.Normals = false, .Uvs = false, .Colors = false}));
    struct Case {
        const char* Name;
        std::function<std::string()> Text;
    };
    // A 4-byte file beside the scratch assets folder, which a buffer must not reach.
    WriteAsset("../outside.bin", "abcd");
    const Case cases[] = {
        {"not json", [] { return std::string("{ this is not"); }},
        {"no position",
         [&] {
             Json j = good;
             j["meshes"][0]["primitives"][0]["attributes"].erase("POSITION");
             return j.dump();
         }},
        {"index past the vertices",
         [&] {
             Json j = good;
             // indices of a second, hand-made buffer: 0, 1, 9
             std::string bytes(12, '\0');
             uint32_t idx[3] = {0, 1, 9};
             std::memcpy(bytes.data(), idx, 12);
             j["buffers"].push_back(
                 {{"byteLength", 12}, {"uri", "data:application/octet-stream;base64," + Base64(bytes)}});
             j["bufferViews"].push_back({{"buffer", 1}, {"byteOffset", 0}, {"byteLength", 12}});
             j["accessors"].push_back({{"bufferView", j["bufferViews"].size() - 1},
                                       {"componentType", 5125},
                                       {"count", 3},
                                       {"type", "SCALAR"}});
             // Both size() - 1 values are taken after the push, so they name the entry just added.
             // The primitive now uses the hand-made indices, where 9 lies past the quad's last
             // vertex.
             j["meshes"][0]["primitives"][0]["indices"] = j["accessors"].size() - 1;
             return j.dump();
         }},
        {"accessor past its buffer",
         [&] {
             Json j = good;
             // 4000 positions of 12 bytes need 48000 bytes, far more than the quad's buffer holds.
             j["accessors"][0]["count"] = 4000;
             return j.dump();
         }},
        {"buffer outside the folder",
         [&] {
             Json j = good;
             // From the meshes folder, the first ".." leads to the assets root and the second
             // beside it, where outside.bin was written. The file does exist, so the refusal
             // cannot come from a missing file.
             j["buffers"][0]["uri"] = "../../outside.bin";
             return j.dump();
         }},
        {"no triangles",
         [&] {
             Json j = good;
             // Mode 1 means lines in glTF, while GltfFrom writes 4, triangles.
             j["meshes"][0]["primitives"][0]["mode"] = 1;
             return j.dump();
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Loaded assets are shared by path, so each case gets a file name of its own.
        std::string rel = "meshes/bad" + std::to_string(n++) + ".gltf";
        WriteAsset(rel, c.Text());
        auto mesh = R().GetAssets().Load<Mesh>(rel);
        ASSERT_FALSE(mesh.Ok());
        EXPECT_EQ(mesh.GetError().Code, ErrorCode::ParseError);
        EXPECT_NE(mesh.GetError().Message.find(rel), std::string::npos) << "the error names the file";
    }
    // The file lies beside the scratch folder, not in it, so it is removed by hand.
    std::filesystem::remove(_assets.Path() / ".." / "outside.bin");
}

TEST_F(RenderContentTest, PngTexturesDecodeAndDamagedOnesFail) {
    WritePng("textures/a.png", 3, 2);
    auto tex = R().GetAssets().Load<Texture>("textures/a.png");
    ASSERT_TRUE(tex.Ok()) << tex.GetError().Message;
    EXPECT_EQ(tex.Value()->Width(), 3);
    EXPECT_EQ(tex.Value()->Height(), 2);
    // Has to be checked before Pixels(), which does the decoding.
    EXPECT_FALSE(tex.Value()->HoldsPixels()) << "the pixels are decoded when first needed";
    // Byte 7 is the alpha of the second pixel, and WritePng gave it 7 * 7 = 49.
    EXPECT_EQ(tex.Value()->Pixels()[7], uint8_t(49));
    EXPECT_TRUE(tex.Value()->Def().Srgb);

    // Refused at load, from the header, naming the file.
    struct Case {
        const char* Name;
        const char* Bytes; // nullptr: no file
        ErrorCode Code;
    };
    // A PNG header claiming 5000 x 8 pixels (IHDR with no image data after it).
    static const char HugePng[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x13\x88\0\0\0\x08\x08\x06\0\0\0";
    const Case cases[] = {
        {"not an image", "\x89PNG\r\n\x1a\n not really", ErrorCode::ParseError},
        {"empty", "", ErrorCode::ParseError},
        {"too large", HugePng, ErrorCode::InvalidValue},
        {"missing", nullptr, ErrorCode::MissingAsset},
    };
    int n = 0;
    // A whole 8 x 8 PNG cut short, and the same with one byte of its image data changed.
    WritePng("textures/whole.png", 8, 8);
    std::string whole;
    {
        std::ifstream in(_assets.Path() / "textures/whole.png", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that the size() - 20 used below cannot wrap below zero.
    ASSERT_GT(whole.size(), 60u);
    // The closing IEND chunk takes 12 bytes, so dropping 20 also removes the end of the image data
    // chunk.
    const std::string cut = whole.substr(0, whole.size() - 20);
    std::string overwritten = whole;
    // Before the 12 bytes of IEND come the 4 bytes of the image data's CRC, so this byte lies
    // inside the image data chunk. The header and the file length stay right, so checking those
    // alone would let the file through.
    overwritten[overwritten.size() - 20] ^= 0x5a;
    WriteAsset("textures/cut.png", cut);
    WriteAsset("textures/overwritten.png", overwritten);
    for (const char* rel : {"textures/cut.png", "textures/overwritten.png"}) {
        SCOPED_TRACE(rel);
        auto bad = R().GetAssets().Load<Texture>(rel);
        ASSERT_FALSE(bad.Ok());
        EXPECT_EQ(bad.GetError().Code, ErrorCode::ParseError);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string rel = "textures/bad" + std::to_string(n++) + ".png";
        // HugePng contains zero bytes, so strlen would stop early; it is recognised by address and
        // written at its full size less the terminator. A null Bytes writes nothing, which leaves
        // the load with a missing file.
        if (c.Bytes)
            WriteAsset(rel, std::string(c.Bytes, c.Bytes == HugePng ? sizeof HugePng - 1 : std::strlen(c.Bytes)));
        auto bad = R().GetAssets().Load<Texture>(rel);
        ASSERT_FALSE(bad.Ok());
        EXPECT_EQ(bad.GetError().Code, c.Code);
        EXPECT_NE(bad.GetError().Message.find(rel), std::string::npos);
    }

    // Damaged after loading: plain white at the first use, with one warning naming it.
    WritePng("textures/later.png", 2, 2);
    // The load must come before the file is overwritten, because a damaged file is already refused
    // at load. The texture then meets the damage only when Pixels() reads the file again.
    auto later = R().GetAssets().Load<Texture>("textures/later.png");
    ASSERT_TRUE(later.Ok());
    WriteAsset("textures/later.png", "\x89PNG\r\n\x1a\n cut short");
    // Clears what the refused files above may have logged, so that only the failed decode is
    // counted.
    _log.Clear();
    // 2 x 2 pixels of 4 bytes make 16 bytes, and 255 in each is opaque white.
    EXPECT_EQ(later.Value()->Pixels(), std::vector<uint8_t>(16, 255));
    EXPECT_TRUE(later.Value()->DecodeFailed());
    EXPECT_EQ(_log.Problems(), 1);
    ASSERT_FALSE(_log.Lines().empty());
    EXPECT_NE(_log.Lines().back().Text.find("textures/later.png"), std::string::npos);
}

TEST_F(RenderContentTest, EveryShippedImageDecodes) {
    // Loading reads only headers, so a damaged image would first show as white in a window.
    const std::filesystem::path root = BW_BUILD_ASSETS_DIR;
    int images = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "textures")) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        ++images;
        auto tex = LoadTextureFile(entry.path(), entry.path().filename().string());
        ASSERT_TRUE(tex.Ok()) << tex.GetError().Message;
        // Called only for its effect: it forces the decoding, and DecodeFailed() has nothing to
        // report before that.
        tex.Value()->Pixels();
        EXPECT_FALSE(tex.Value()->DecodeFailed());
    }
    // Without this, a textures folder holding no PNG files would let the test pass having checked
    // nothing.
    EXPECT_GT(images, 0) << "the content's textures are in " << root;
    EXPECT_EQ(_log.Problems(), 0);
}

TEST_F(RenderContentTest, MaterialFileGivesShaderStateAndNamedProperties) {
    WritePng("textures/x.png", 2, 2);
    WriteAsset("materials/m.json", R"({ "material": { "shader": "lit", "blend": "alpha", "cull": "off", "queue": 3,
        "properties": { "_Color": "#ff8000", "_ColorR": [1, 0, 0, 0.5], "_MainTex": "textures/x.png",
                        "_Glossiness": 0.7 } } })");
    auto m = R().GetAssets().Load<Material>("materials/m.json");
    ASSERT_TRUE(m.Ok()) << m.GetError().Message;
    const Material& mat = *m.Value();
    EXPECT_EQ(mat.Shader(), "lit");
    EXPECT_EQ(mat.Blend, BlendMode::Alpha);
    // The file sets "blend" but says nothing about depth, so this value follows from the blend
    // mode.
    EXPECT_FALSE(mat.DepthWrite) << "blended materials do not write depth unless asked";
    EXPECT_EQ(mat.Cull, CullMode::Off);
    EXPECT_EQ(mat.Queue, 3);
    // Hex 80 is 128, and the colour is expected as plain 128 / 255, about 0.502, with no gamma
    // conversion on the way.
    EXPECT_NEAR(mat.GetColor("_Color").g, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(mat.GetColor("_ColorR"), Color(1, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(mat.GetFloat("_Glossiness"), 0.7f);
    // Compares pointers: the material has to hold the same shared texture that a direct load
    // returns.
    EXPECT_EQ(mat.GetTexture("_MainTex"), R().GetAssets().Load<Texture>("textures/x.png").Value());
    // A property the material lacks gives back the caller's fallback.
    EXPECT_EQ(mat.GetColor("_Missing", Color(0.0f)), Color(0.0f));

    auto copy = mat.Clone();
    copy->SetColor("_Color", Color(0, 0, 1, 1));
    // The clone's red is now 0, so the original still having 1 shows that the two do not share
    // their properties.
    EXPECT_NEAR(mat.GetColor("_Color").r, 1.0f, 1e-6f) << "a clone changes alone";
}

TEST_F(RenderContentTest, BadMaterialFilesFailWithTheirCode) {
    // Body is the inside of the "material" object, which the loop wraps in the outer braces. A
    // well-formed shader name that matches no shader is a missing asset, while a name written as a
    // path is an invalid value.
    struct Case {
        const char* Name;
        const char* Body;
        ErrorCode Code;
    };
    const Case cases[] = {
        {"unknown field", R"("shader": "lit", "colour": "#fff")", ErrorCode::UnknownField},
        {"bad colour", R"("properties": { "_Color": "#zz0000" })", ErrorCode::InvalidValue},
        {"missing texture", R"("properties": { "_MainTex": "textures/none.png" })", ErrorCode::MissingAsset},
        {"unknown shader", R"("shader": "chrome")", ErrorCode::MissingAsset},
        {"shader path", R"("shader": "../lit")", ErrorCode::InvalidValue},
        {"boolean property", R"("properties": { "_Glossiness": true })", ErrorCode::WrongType},
        {"unknown blend", R"("blend": "mix")", ErrorCode::InvalidValue},
        {"not an object", R"("properties": [1, 2])", ErrorCode::WrongType},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string rel = "materials/bad" + std::to_string(n++) + ".json";
        WriteAsset(rel, std::string(R"({ "material": { )") + c.Body + " } }");
        auto m = R().GetAssets().Load<Material>(rel);
        ASSERT_FALSE(m.Ok());
        EXPECT_EQ(m.GetError().Code, c.Code) << m.GetError().Message;
    }
}

TEST_F(RenderContentTest, SceneRenderersAndCamerasComeFromData) {
    WriteAsset("meshes/box.gltf", GltfFrom(*MakeBox(), {.SplitAt = 6}));
    WriteAsset("materials/a.json", R"({ "material": { "shader": "unlit" } })");
    WriteAsset("materials/b.json", R"({ "material": { "shader": "wheel" } })");
    // The camera with the higher Depth comes second, so being first in the file cannot decide
    // which one is main. The null in "Materials" leaves submesh 0 to the single "Material", while
    // submesh 1 gets its own.
    WriteAsset("scenes/s.json", R"({ "objects": [
        { "name": "Low", "components": [ { "type": "Camera", "Depth": 0 } ] },
        { "name": "High", "components": [ { "type": "Camera", "Depth": 5, "FieldOfView": 40 } ] },
        { "name": "Wheel", "components": [ { "type": "MeshRenderer", "Mesh": "meshes/box.gltf",
          "Material": "materials/a.json", "Materials": [null, "materials/b.json"] } ] } ] })");
    // Called only to install the render system before the scene is loaded.
    R();
    ASSERT_NE(Load("s"), nullptr);
    Step();
    auto* rs = E().GetSystem<RenderSystem>();
    ASSERT_NE(rs->MainCamera(), nullptr);
    EXPECT_EQ(rs->MainCamera()->Name(), "High");
    EXPECT_EQ(rs->Device().Api(), GraphicsApi::None) << "headless draws through the null device";
    // With "High" inactive, the main camera must fall back to the active one that is left, even
    // though its Depth is lower.
    E().Find("High")->SetActive(false);
    Step();
    EXPECT_EQ(rs->MainCamera()->Name(), "Low");

    auto* r = E().Find("Wheel")->GetComponent<MeshRenderer>();
    EXPECT_EQ(r->MaterialFor(0)->Shader(), "unlit");
    EXPECT_EQ(r->MaterialFor(1)->Shader(), "wheel");
    auto replacement = std::make_shared<Material>("lit");
    r->SetMaterial(replacement);
    // SetMaterial replaces the material for every submesh, including this one, which had its own
    // entry in "Materials".
    EXPECT_EQ(r->MaterialFor(1), replacement.get());
    EXPECT_EQ(r->GetMaterial(), replacement);
    EXPECT_EQ(rs->Renderers().size(), 1u);
    // The renderer has to leave the system's list at once, with no frame in between. From here on
    // r points to a destroyed component and must not be used.
    E().DestroyImmediate(E().Find("Wheel"));
    EXPECT_EQ(rs->Renderers().size(), 0u);
    EXPECT_EQ(Problems(), 0);
}

} // namespace
} // namespace bw::testing
