// Windowed renderer tests: real frames under Mesa's software renderer, read
// back and checked for colour and position where objects should be.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "GlTestSupport.h"
#include "GltfTestFiles.h"
#include "platform/render/Camera.h"
#include "platform/render/GlContext.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshShapes.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Texture.h"
#include "platform/render/ViewDef.h"

namespace bw::testing {
namespace {

// Gives the text of a whole material file. The colour is pasted in unescaped, so it must be a
// plain string such as #ff0000.
std::string Unlit(const std::string& color) {
    return R"({ "material": { "shader": "unlit", "properties": { "_Color": ")" + color + R"(" } } })";
}

// Builds one scene object as JSON text. The extra text lands between the position and the
// components, so when it is not empty it must be whole members ending in a comma, such as "scale":
// 0.2, with the comma included; otherwise the scene does not parse.
std::string Object(const std::string& name, Vec3 p, const std::string& material, const std::string& extra = "") {
    return R"({ "name": ")" + name + R"(", "position": [)" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
           std::to_string(p.z) + R"(], )" + extra +
           R"("components": [ { "type": "MeshRenderer", "Mesh": "meshes/box.gltf", "Material": ")" + material +
           R"(" } ] })";
}

// Has no comma after it, so whoever appends objects puts one in front of each. The clear colour
// #203040 is the {0x20, 0x30, 0x40} that the tests look for wherever nothing should be drawn. The
// object name Cam is what PixelOf searches for.
const char* CameraObject = R"({ "name": "Cam", "position": [0, 0, 5],
    "components": [ { "type": "Camera", "FieldOfView": 60, "ClearColor": "#203040" } ] })";

class RenderGlTest : public GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked about
        // here; otherwise the asset would be written for a test that is not going to run.
        if (IsSkipped()) return;
        WriteAsset("meshes/box.gltf", GltfFrom(*MakeBox({0.8f, 0.8f, 0.8f})));
    }
    // Pixel where a world point lands, from the scene's camera.
    IVec2 PixelOf(Vec3 world) {
        Camera* cam = E().Find("Cam")->GetComponent<Camera>();
        Vec3 p = cam->WorldToScreenPoint(world, E().ScreenSize());
        return {int(p.x), int(p.y)};
    }
    // Takes the world point at which an object should be drawn. An object that has been moved or
    // offset has to be sampled at its new place, as its transform is not consulted here.
    std::array<int, 4> At(const Frame& f, Vec3 world) {
        IVec2 p = PixelOf(world);
        return f.At(p.x, p.y);
    }
};

TEST_F(RenderGlTest, ObjectsShowTheirColourWhereTheCameraSeesThem) {
    struct Case {
        const char* Name;
        const char* Hex;
        Vec3 Position;
        std::array<int, 3> Rgb;
    };
    // Unlit colours come back exactly, sRGB in and sRGB out (mid grey stays 128).
    const Case cases[] = {
        {"Red", "#ff0000", {1.0f, 0.0f, 0.0f}, {255, 0, 0}},
        {"Grey", "#808080", {-1.0f, 1.2f, 0.0f}, {128, 128, 128}},
        {"Teal", "#2080a0", {-0.8f, -1.5f, 0.0f}, {0x20, 0x80, 0xa0}},
    };
    // The list starts with the camera, so each object added in the loop can begin with a comma and
    // none is left over at the end. The case's name serves as both the object name and the
    // material's file name.
    std::string objects = CameraObject;
    for (const Case& c : cases) {
        WriteAsset(std::string("materials/") + c.Name + ".json", Unlit(c.Hex));
        objects += ",\n" + Object(c.Name, c.Position, std::string("materials/") + c.Name + ".json");
    }
    WriteAsset("scenes/s.json", R"({ "objects": [ )" + objects + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    Frame f = Grab();
    ASSERT_EQ(IVec2(f.Width, f.Height), E().ScreenSize());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ColorNear(At(f, c.Position), c.Rgb));
    }
    // Where nothing stands, the camera's clear colour.
    EXPECT_TRUE(ColorNear(At(f, {1.0f, 1.5f, 0.0f}), {0x20, 0x30, 0x40}));
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(RenderGlTest, ASceneDrawnAtAShareOfThePixelsIsScaledUpToTheSamePicture) {
    struct Box {
        const char* Name;
        const char* Hex;
        Vec3 Position;
        std::array<int, 3> Rgb;
    };
    const Box boxes[] = {
        {"Red", "#ff0000", {1.0f, 0.0f, 0.0f}, {255, 0, 0}},
        {"Teal", "#2080a0", {-0.8f, -1.5f, 0.0f}, {0x20, 0x80, 0xa0}},
    };
    std::string objects = CameraObject;
    for (const Box& b : boxes) {
        WriteAsset(std::string("materials/") + b.Name + ".json", Unlit(b.Hex));
        objects += ",\n" + Object(b.Name, b.Position, std::string("materials/") + b.Name + ".json");
    }
    WriteAsset("scenes/s.json", R"({ "objects": [ )" + objects + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    // The reference picture is taken before any scale is pinned. Both the share of changed pixels
    // and the exact comparison at the end are measured against it.
    const Frame full = Grab();
    for (const float scale : {0.5f, 0.75f}) {
        SCOPED_TRACE(scale);
        // The pinned scale stays for later frames, so it has to be put back to 1 after the loop
        // before the full-size picture is compared again.
        Render().PinRenderScale(scale);
        const Frame scaled = Grab();
        // The expected size is rounded per axis, as the renderer's must be: 540 pixels at 0.75
        // make 405.
        EXPECT_EQ(Render().SceneSize(), IVec2(glm::round(Vec2(E().ScreenSize()) * scale)));
        ASSERT_EQ(IVec2(scaled.Width, scaled.Height), IVec2(full.Width, full.Height)) << "scaled up to the whole frame";
        for (const Box& b : boxes) EXPECT_TRUE(ColorNear(At(scaled, b.Position), b.Rgb));
        EXPECT_TRUE(ColorNear(At(scaled, {1.0f, 1.5f, 0.0f}), {0x20, 0x30, 0x40})) << "the clear colour";
        // Only the boxes' edges, softened by the scaling, differ from the full-size picture.
        int differ = 0;
        // Steps through the pixels four bytes at a time and compares red, green and blue but not
        // alpha. Leaving the inner loop at the first channel more than 24 apart counts a pixel
        // once, even when all three differ.
        for (size_t i = 0; i < full.Rgba.size(); i += 4)
            for (size_t k = 0; k < 3; ++k)
                if (std::abs(int(full.Rgba[i + k]) - int(scaled.Rgba[i + k])) > 24) {
                    ++differ;
                    break;
                }
        // Up to one pixel in fifty may differ, which leaves room for soft edges but not for a
        // shifted picture: a 100 by 100 frame would have to stay below 200.
        EXPECT_LT(differ, full.Width * full.Height / 50);
    }
    Render().PinRenderScale(1.0f);
    EXPECT_EQ(Grab().Rgba, full.Rgba) << "back at full size, the very same picture";
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(RenderGlTest, AColourSetByNameChangesEveryRendererSharingTheMaterial) {
    // The two files have the same content on purpose. Sharing goes by the file and not by equal
    // values, so C must keep its red when the material of A and B changes.
    WriteAsset("materials/shared.json", Unlit("#ff0000"));
    WriteAsset("materials/other.json", Unlit("#ff0000"));
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + ",\n" +
                                    Object("A", {-1, 1, 0}, "materials/shared.json") + ",\n" +
                                    Object("B", {1, -1, 0}, "materials/shared.json") + ",\n" +
                                    Object("C", {-1, -1, 0}, "materials/other.json") + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    auto shared = E().Find("A")->GetComponent<MeshRenderer>()->GetMaterial();
    // Both renderers must hold the very same object, not equal copies; without that the colour set
    // through A's handle could not reach B.
    ASSERT_EQ(shared, E().Find("B")->GetComponent<MeshRenderer>()->GetMaterial());

    shared->SetColor("_Color", Color(0, 1, 0, 1));
    EXPECT_EQ(shared->GetColor("_Color"), Color(0, 1, 0, 1));
    Frame f = Grab();
    EXPECT_TRUE(ColorNear(At(f, {-1, 1, 0}), {0, 255, 0}));
    EXPECT_TRUE(ColorNear(At(f, {1, -1, 0}), {0, 255, 0}));
    EXPECT_TRUE(ColorNear(At(f, {-1, -1, 0}), {255, 0, 0})) << "a different material keeps its colour";
}

TEST_F(RenderGlTest, ADrawOffsetMovesThePictureOfItsTargetNotTheObject) {
    // "A" (red) with a green child is drawn shifted right by the offset object's
    // position; "B" (blue) is not its target and stays put.
    WriteAsset("materials/red.json", Unlit("#ff0000"));
    WriteAsset("materials/green.json", Unlit("#00ff00"));
    WriteAsset("materials/blue.json", Unlit("#0000ff"));
    // The child's position is relative to A: (0, 1.2, 0) under (-1, 0, 0) stands at (-1, 1.2, 0)
    // in the world. The offset of 1.6 then draws it at (0.6, 1.2, 0), which is sampled below. The
    // children text ends in a comma because Object puts the components right after it.
    std::string a = Object("A", {-1.0f, 0.0f, 0.0f}, "materials/red.json",
                           R"("children": [ )" + Object("Child", {0.0f, 1.2f, 0.0f}, "materials/green.json") + " ], ");
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + ",\n" + a + ",\n" +
                                    Object("B", {-1.0f, -1.5f, 0.0f}, "materials/blue.json") + ",\n" +
                                    R"({ "name": "Kick", "position": [1.6, 0, 0],
                                         "components": [ { "type": "DrawOffset", "Target": "A" } ] } ] })");
    ASSERT_NE(Load("s"), nullptr);
    // With the offset, A is expected at -1 + 1.6 = 0.6 along x. Its own place must show the clear
    // colour, which proves the picture was moved and not drawn twice.
    Frame f = Grab();
    EXPECT_TRUE(ColorNear(At(f, {0.6f, 0.0f, 0.0f}), {255, 0, 0})) << "the target is drawn where the offset puts it";
    EXPECT_TRUE(ColorNear(At(f, {0.6f, 1.2f, 0.0f}), {0, 255, 0})) << "and its children with it";
    EXPECT_TRUE(ColorNear(At(f, {-1.0f, 0.0f, 0.0f}), {0x20, 0x30, 0x40})) << "nothing is left where it stands";
    EXPECT_TRUE(ColorNear(At(f, {-1.0f, -1.5f, 0.0f}), {0, 0, 255})) << "other objects are drawn as they are";
    EXPECT_EQ(E().Find("A")->GetTransform().Position(), Vec3(-1.0f, 0.0f, 0.0f)) << "the object has not moved";
    // The child is not named as a target, yet it has to report the whole offset, since it is drawn
    // along with its parent. An object outside the target's subtree reports zero.
    EXPECT_EQ(Render().DrawOffsetOf(*E().Find("Child")), Vec3(1.6f, 0.0f, 0.0f));
    EXPECT_EQ(Render().DrawOffsetOf(*E().Find("B")), Vec3(0.0f));

    E().Find("Kick")->SetActive(false);
    f = Grab();
    EXPECT_TRUE(ColorNear(At(f, {-1.0f, 0.0f, 0.0f}), {255, 0, 0})) << "an inactive offset shifts nothing";
    EXPECT_EQ(Log::CapturedProblems(), 0);
}

TEST_F(RenderGlTest, WheelShaderMixesItsThreeColoursByThePattern) {
    // Left half of the pattern weighs _ColorR, right half _ColorG.
    const int w = 8, h = 8;
    std::vector<uint8_t> px(size_t(w * h * 4), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Four bytes per texel, row by row: x = 5 in row 0 starts at byte 20. As 5 is not
            // below 4, its green byte is set to 255 and red stays 0. Alpha is full everywhere.
            uint8_t* p = &px[size_t((y * w + x) * 4)];
            p[x < w / 2 ? 0 : 1] = 255;
            p[3] = 255;
        }
    // The texels are weights and not colours, so they must be read without sRGB decoding. Nearest
    // filtering without mipmaps keeps the border between the halves sharp, so the samples on
    // either side see one weight only.
    auto pattern = std::make_shared<Texture>(w, h, px, TextureDef{.Srgb = false, .Mipmaps = false, .Nearest = true});
    // The three colours are pure and differ from each other, so a weight applied to the wrong one
    // shows up in the wrong channel. Green belongs to a channel the pattern leaves at 0 and must
    // not appear at all.
    WriteAsset("materials/wheel.json", R"({ "material": { "shader": "wheel", "properties": {
        "_ColorR": "#ff0000", "_ColorG": "#0000ff", "_ColorB": "#00ff00", "_Glossiness": 0, "_Rim": 0 } } })");
    WriteAsset("meshes/quad.gltf", GltfFrom(*MakeQuad({3.0f, 3.0f})));
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + R"(,
        { "name": "Sun", "rotation": [0, 0, 0], "components": [ { "type": "Light", "Color": "#ffffff",
          "Intensity": 1, "AmbientColor": "#000000" } ] },
        { "name": "Wheel", "components": [ { "type": "MeshRenderer", "Mesh": "meshes/quad.gltf",
          "Material": "materials/wheel.json" } ] } ] })");
    ASSERT_NE(Load("s"), nullptr);
    auto material = E().Find("Wheel")->GetComponent<MeshRenderer>()->GetMaterial();
    // The pattern exists only in memory, so it cannot be named in the material file. It is set
    // before the first frame is drawn.
    material->SetTexture("_Pattern", pattern);
    Frame f = Grab();
    auto left = At(f, {-0.7f, 0, 0});
    auto right = At(f, {0.7f, 0, 0});
    // The quad is lit, so the exact brightness is not fixed: the expected channel only has to be
    // clearly bright, and the two others together nearly dark.
    EXPECT_GT(left[0], 150);
    EXPECT_LT(left[1] + left[2], 20);
    EXPECT_GT(right[2], 150);
    EXPECT_LT(right[0] + right[1], 20);

    // The menu's scheme change: new colours by name show at once.
    material->SetColor("_ColorR", Color(0, 1, 0, 1));
    f = Grab();
    left = At(f, {-0.7f, 0, 0});
    EXPECT_GT(left[1], 150);
    EXPECT_LT(left[0] + left[2], 20);
}

// A texture from a file is read only when first drawn, in the colour space its
// material samples it in, and let go on the CPU once uploaded; the picture is
// the same, a second colour space decodes the file again, and a file gone by the
// time it is first drawn shows plain white with one warning.
TEST_F(RenderGlTest, FileTexturesDecodeWhenFirstDrawnAndLetGoOnceUploaded) {
    // Writes a 16 by 16 PNG below the asset root, making its folder first. The ASSERT leaves only
    // this lambda, so a failed write is reported while the test body carries on.
    auto writeHalves = [this](const std::string& rel) {
        const int w = 16, h = 16;
        std::vector<uint8_t> px(size_t(w * h * 4), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[size_t((y * w + x) * 4)];
                p[x < w / 2 ? 0 : 2] = 255; // red left, blue right
                p[3] = 255;
            }
        const std::filesystem::path file = _assets.Path() / rel;
        std::filesystem::create_directories(file.parent_path());
        // The last argument is the length of a row in bytes, here 16 * 4 = 64, as the rows lie
        // next to each other without padding.
        ASSERT_TRUE(stbi_write_png(file.string().c_str(), w, h, 4, px.data(), w * 4));
    };
    writeHalves("textures/halves.png");
    writeHalves("textures/gone.png");
    WriteAsset("meshes/quad.gltf", GltfFrom(*MakeQuad({1.2f, 1.2f})));
    WriteAsset("materials/pic.json", R"({ "material": { "shader": "unlit", "properties": {
        "_Color": "#ffffff", "_MainTex": "textures/halves.png" } } })");
    WriteAsset("materials/gone.json", R"({ "material": { "shader": "unlit", "properties": {
        "_Color": "#ffffff", "_MainTex": "textures/gone.png" } } })");
    // Here the same picture is used as weights: its red left half picks _ColorR, which is green,
    // and its blue right half picks _ColorB, which is yellow. The colours differ from the
    // picture's own, so a quad showing the file directly would fail.
    WriteAsset("materials/wheel.json", R"({ "material": { "shader": "wheel", "properties": {
        "_ColorR": "#00ff00", "_ColorG": "#000000", "_ColorB": "#ffff00", "_Glossiness": 0, "_Rim": 0,
        "_Pattern": "textures/halves.png" } } })");
    auto quad = [](const char* name, Vec3 at, const char* material) {
        return std::string(R"({ "name": ")") + name + R"(", "position": [)" + std::to_string(at.x) + "," +
               std::to_string(at.y) + R"(, 0], "components": [ { "type": "MeshRenderer", "Mesh": "meshes/quad.gltf",
               "Material": ")" +
               material + R"(" } ] })";
    };
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + R"(,
        { "name": "Sun", "components": [ { "type": "Light", "Color": "#ffffff", "Intensity": 1,
          "AmbientColor": "#000000" } ] }, )" +
                                    quad("Pic", {-0.8f, 1.2f, 0}, "materials/pic.json") + ", " +
                                    quad("Wheel", {0.8f, 1.2f, 0}, "materials/wheel.json") + ", " +
                                    quad("Gone", {0, -1.2f, 0}, "materials/gone.json") + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    auto halves = E().GetAssets().Load<Texture>("textures/halves.png");
    ASSERT_TRUE(halves.Ok());
    // Asked before the first Grab, as drawing would read the pixels. The same handle is asked
    // again after each frame, when they must have been let go.
    EXPECT_FALSE(halves.Value()->HoldsPixels()) << "loading reads the header only";
    // Gone before its first draw.
    std::filesystem::remove(_assets.Path() / "textures/gone.png");

    // Two frames are needed: the first one passes through decoding and upload, and the second
    // shows that drawing still works once the pixels have been dropped.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame == 0 ? "the first frame: decoded and uploaded" : "a later frame: drawn from the GPU");
        Frame f = Grab();
        // The quad is 1.2 wide around x = -0.8, so it reaches from -1.4 to -0.2. The samples at
        // -1.1 and -0.5 sit in the middle of its left and right halves, away from the filtered
        // border.
        EXPECT_TRUE(ColorNear(At(f, {-1.1f, 1.2f, 0}), {255, 0, 0}));
        EXPECT_TRUE(ColorNear(At(f, {-0.5f, 1.2f, 0}), {0, 0, 255}));
        // The same file sampled linear by the wheel: decoded again for that upload.
        auto left = At(f, {0.5f, 1.2f, 0}), right = At(f, {1.1f, 1.2f, 0});
        // The left half must be green only. The right half is yellow, so there both red and green
        // must be bright and blue nearly absent.
        EXPECT_GT(left[1], 150);
        EXPECT_LT(left[0] + left[2], 20);
        EXPECT_GT(right[0], 150);
        EXPECT_GT(right[1], 150);
        EXPECT_LT(right[2], 20);
        // Plain white, times the material's colour.
        EXPECT_TRUE(ColorNear(At(f, {-0.4f, -1.2f, 0}), {255, 255, 255}));
        EXPECT_TRUE(ColorNear(At(f, {0.4f, -1.2f, 0}), {255, 255, 255}));
        EXPECT_FALSE(halves.Value()->HoldsPixels()) << "the pixels go once they are on the GPU";
    }
    // Two frames have tried to draw the missing file by now, so a count of 1 also shows that the
    // failure is remembered and not reported again in each frame.
    EXPECT_EQ(_log.Problems(), 1) << "one warning for the file that is gone, once";
    bool named = false;
    // One line naming the file is enough. The search goes through all captured lines, since the
    // warning need not be the last one.
    for (const Log::Line& line : _log.Lines()) named |= line.Text.find("textures/gone.png") != std::string::npos;
    EXPECT_TRUE(named) << "the warning names the file";
}

// A scene object at x drawing mesh with material.
std::string MeshObject(const std::string& name, float x, const std::string& mesh, const std::string& material) {
    return R"({ "name": ")" + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [ { "type": "MeshRenderer", "Mesh": ")" + mesh + R"(", "Material": ")" + material +
           R"(" } ] })";
}

// A mesh from a file holds no vertices or indices from its load on, reads them for its
// first draw and lets them go once they are on the GPU, and still draws the same;
// whatever needs them again reads the file again, and a file gone by then is one
// warning and a mesh no longer drawn, never a crash.
TEST_F(RenderGlTest, FileMeshesLetGoOfTheirGeometryOnceUploadedAndReadItAgainWhenNeeded) {
    // The box stays in memory as the reference for counts, bounds, vertices and indices. Two files
    // are written from it, so one can be deleted later while the other can still be read.
    auto box = MakeBox({0.8f, 0.8f, 0.8f});
    WriteAsset("materials/red.json", Unlit("#ff0000"));
    WriteAsset("materials/green.json", Unlit("#00ff00"));
    WriteAsset("meshes/kept.gltf", GltfFrom(*box));
    WriteAsset("meshes/gone.gltf", GltfFrom(*box));
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + ", " +
                                    MeshObject("Kept", -1.0f, "meshes/kept.gltf", "materials/red.json") + ", " +
                                    MeshObject("Gone", 1.0f, "meshes/gone.gltf", "materials/green.json") + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    auto kept = E().GetAssets().Load<Mesh>("meshes/kept.gltf");
    auto gone = E().GetAssets().Load<Mesh>("meshes/gone.gltf");
    ASSERT_TRUE(kept.Ok() && gone.Ok());
    EXPECT_FALSE(kept.Value()->HoldsData()) << "loaded, not yet drawn: nothing held";
    // The counts have to be known although no geometry is held. Asking for Vertices() here instead
    // would read the file and spoil the check that nothing is held before the first draw.
    EXPECT_EQ(kept.Value()->VertexCount(), box->VertexCount());
    EXPECT_EQ(kept.Value()->TriangleCount(), box->TriangleCount());
    EXPECT_NEAR(kept.Value()->BoundsRadius(), box->BoundsRadius(), 1e-5f) << "culling needs the bounds from the load";
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame == 0 ? "the first frame: read, uploaded, then let go" : "a later frame: drawn from the GPU");
        Frame f = Grab();
        EXPECT_TRUE(ColorNear(At(f, {-1.0f, 0, 0}), {255, 0, 0}));
        EXPECT_TRUE(ColorNear(At(f, {1.0f, 0, 0}), {0, 255, 0}));
        EXPECT_FALSE(kept.Value()->HoldsData()) << "the geometry goes once it is on the GPU";
        EXPECT_FALSE(gone.Value()->HoldsData());
    }
    const std::vector<Vertex>& vertices = box->Vertices();
    // Calling Vertices() on a mesh that has let go of its data makes it read the file again. This
    // comes after the HoldsData checks, because from here on the geometry may be held.
    ASSERT_EQ(kept.Value()->Vertices().size(), vertices.size()) << "read again from the file, the same";
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Compared exactly and in order, without a tolerance: writing the box to the file and
        // reading it back must not change a position or a normal.
        EXPECT_EQ(kept.Value()->Vertices()[i].Position, vertices[i].Position);
        EXPECT_EQ(kept.Value()->Vertices()[i].Normal, vertices[i].Normal);
    }
    EXPECT_EQ(kept.Value()->Indices(), box->Indices());

    // The file goes: asking for the geometry again is one warning, and the GPU copy still draws.
    std::filesystem::remove(_assets.Path() / "meshes/gone.gltf");
    // The order matters: Vertices() tries the missing file and fails, and Indices() then has to
    // come back empty without a second warning. The count of 1 below covers both calls and the
    // frame drawn after them.
    EXPECT_TRUE(gone.Value()->Vertices().empty());
    EXPECT_TRUE(gone.Value()->RereadFailed());
    EXPECT_TRUE(gone.Value()->Indices().empty());
    EXPECT_TRUE(ColorNear(At(Grab(), {1.0f, 0, 0}), {0, 255, 0}));
    EXPECT_EQ(_log.Problems(), 1) << "one warning for the file that is gone, once";
    bool named = false;
    for (const Log::Line& line : _log.Lines()) named |= line.Text.find("meshes/gone.gltf") != std::string::npos;
    EXPECT_TRUE(named) << "the warning names the file";
}

// A mesh's file that no longer reads as the mesh loaded by the time it is first drawn
// (removed, damaged, or another mesh now) is one warning naming it and a mesh not
// drawn, frame after frame; the others draw as ever.
TEST_F(RenderGlTest, AFileMeshWhoseFileChangesBeforeItsFirstDrawIsOneWarningAndNotDrawn) {
    // Spoil gets the full path of a mesh file that has already been loaded and makes it unusable
    // in its own way, so one loop can run all the cases through the same frames.
    struct Case {
        const char* Name;
        std::function<void(const std::filesystem::path&)> Spoil;
    };
    const Case cases[] = {
        {"removed", [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
        {"damaged", [](const std::filesystem::path& file) { std::ofstream(file) << R"({ "asset": { "vers)"; }},
        {"another mesh",
         [](const std::filesystem::path& file) { std::ofstream(file) << GltfFrom(*MakeCylinder(0.4f, 0.8f, 24)); }},
    };
    WriteAsset("materials/red.json", Unlit("#ff0000"));
    WriteAsset("meshes/kept.gltf", GltfFrom(*MakeBox({0.6f, 0.6f, 0.6f})));
    std::string objects =
        std::string(CameraObject) + ", " + MeshObject("Kept", -1.5f, "meshes/kept.gltf", "materials/red.json");
    // The spoilt boxes are centred at x = -0.5, 0.5 and 1.5, next to the kept one at -1.5. Each
    // has a file of its own, so one case cannot affect another, and all start as valid meshes
    // because the scene has to load.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string rel = "meshes/spoilt" + std::to_string(i) + ".gltf";
        WriteAsset(rel, GltfFrom(*MakeBox({0.6f, 0.6f, 0.6f})));
        objects += ", " + MeshObject("Spoilt" + std::to_string(i), -0.5f + float(i), rel, "materials/red.json");
    }
    WriteAsset("scenes/s.json", R"({ "objects": [ )" + objects + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    // This has to happen after the load and before the first Grab: earlier the load itself would
    // see the damage, later the geometry would already be on the GPU. The streams used to
    // overwrite are temporaries, so each file is closed when its statement ends.
    for (size_t i = 0; i < std::size(cases); ++i)
        cases[i].Spoil(_assets.Path() / ("meshes/spoilt" + std::to_string(i) + ".gltf"));

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Frame f = Grab();
        EXPECT_TRUE(ColorNear(At(f, {-1.5f, 0, 0}), {255, 0, 0}));
        // The clear colour at each spoilt box's place shows that nothing is drawn there, not even
        // the mesh the third file now holds. The kept box, checked first, shows that the failures
        // do not stop the rest of the frame.
        for (size_t i = 0; i < std::size(cases); ++i)
            EXPECT_TRUE(ColorNear(At(f, {-0.5f + float(i), 0, 0}), {0x20, 0x30, 0x40})) << cases[i].Name;
    }
    EXPECT_EQ(_log.Problems(), int(std::size(cases))) << "one warning each, once";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::string rel = "meshes/spoilt" + std::to_string(i) + ".gltf";
        // Loading by the same path is expected to give the mesh the scene uses, with its failure
        // remembered, and not to try the changed file afresh.
        EXPECT_TRUE(E().GetAssets().Load<Mesh>(rel).Value()->RereadFailed());
        bool named = false;
        for (const Log::Line& line : _log.Lines()) named |= line.Text.find(rel) != std::string::npos;
        EXPECT_TRUE(named) << "the warning names the file";
    }
}

// A phone's window: a mesh near the camera is drawn in full detail.
class RenderGlPhoneTest : public RenderGlTest {
protected:
    // Replaces the window size of the base fixture. Detail follows the height of the screen in
    // pixels, so the outcome of the test below depends on these numbers.
    IVec2 WindowSize() const override { return {540, 960}; }
};

// A mesh from a file first seen small is drawn from its levels of detail, and lets
// its geometry go once they are built; seen up close later, it reads the file again
// for its upload and draws in full. A file gone by then is one warning and a mesh not
// drawn, never a crash.
TEST_F(RenderGlPhoneTest, AFileMeshFirstSeenSmallReadsItsFileAgainWhenSeenInFull) {
    WriteAsset("materials/red.json", Unlit("#ff0000"));
    // Both files hold the same finely divided cylinder, so there are enough triangles for the
    // levels of detail to drop most of them. One file is deleted later and the other stays as the
    // control.
    WriteAsset("meshes/kept.gltf", GltfFrom(*MakeCylinder(0.8f, 0.3f, 512)));
    WriteAsset("meshes/gone.gltf", GltfFrom(*MakeCylinder(0.8f, 0.3f, 512)));
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + R"(,
        { "name": "A", "position": [0, 6, -40], "components": [ { "type": "MeshRenderer",
          "Mesh": "meshes/kept.gltf", "Material": "materials/red.json" } ] },
        { "name": "B", "position": [0, -6, -40], "components": [ { "type": "MeshRenderer",
          "Mesh": "meshes/gone.gltf", "Material": "materials/red.json" } ] } ] })");
    ASSERT_NE(Load("s"), nullptr);
    // These references own nothing, so they are good only while something else, such as the
    // scene's renderers, keeps the meshes alive.
    Mesh& kept = *E().GetAssets().Load<Mesh>("meshes/kept.gltf").Value();
    Mesh& gone = *E().GetAssets().Load<Mesh>("meshes/gone.gltf").Value();
    // Guards the premise of the test: with a coarse mesh, drawing from a reduced level might not
    // come up at all, and the checks below would prove nothing.
    ASSERT_GT(kept.TriangleCount(), 1500u);

    // The cylinders stand at z = -40 and the camera at z = 5, so they are 45 units away and cover
    // few pixels. This frame has to be drawn first, as it is the one that builds the levels from
    // the file.
    Frame far = Grab();
    EXPECT_TRUE(ColorNear(At(far, {0, 6, -40}), {255, 0, 0}));
    EXPECT_TRUE(ColorNear(At(far, {0, -6, -40}), {255, 0, 0}));
    // Level 3 must have less than a quarter of the triangles: with 2000 in the full mesh, fewer
    // than 500.
    EXPECT_LT(kept.Lod(3).TriangleCount(), kept.TriangleCount() / 4);
    EXPECT_FALSE(kept.HoldsData()) << "let go once the levels are built";
    EXPECT_FALSE(gone.HoldsData());

    // Deleted only after the far frame, so the levels exist but the full mesh has not been
    // uploaded. The next frame that needs full detail must go back to the file and finds it gone.
    std::filesystem::remove(_assets.Path() / "meshes/gone.gltf");
    // At z = 3 the cylinders are about 2 units from the camera instead of 45, so they look over
    // twenty times as large and call for the full mesh.
    E().Find("A")->GetTransform().SetPosition({0, 0.9f, 3});
    E().Find("B")->GetTransform().SetPosition({0, -0.9f, 3});
    for (int frame = 0; frame < 2; ++frame) {
        Frame near = Grab();
        EXPECT_TRUE(ColorNear(At(near, {0, 0.9f, 3}), {255, 0, 0}));
        EXPECT_TRUE(ColorNear(At(near, {0, -0.9f, 3}), {0x20, 0x30, 0x40})) << "not drawn: its file is gone";
    }
    EXPECT_FALSE(kept.HoldsData()) << "read again for the upload, then let go";
    EXPECT_TRUE(gone.RereadFailed());
    EXPECT_EQ(_log.Problems(), 1) << "one warning for the file that is gone, once";
}

TEST_F(RenderGlTest, SharedMeshAndMaterialDrawAsOneInstancedBatch) {
    WriteAsset("materials/knife.json", Unlit("#ffffff"));
    std::string objects = CameraObject;
    // The angle grows by 0.1047, about a sixtieth of a full turn, so 60 objects make one even ring
    // of radius 1.2. K15 is at about 1.57 radians, which puts it close to (0, 1.2). The ring is
    // small enough to be in view as a whole, so none may be culled in the first step.
    for (int i = 0; i < 60; ++i) {
        float a = float(i) * 0.1047f;
        objects +=
            ",\n" + Object(std::string("K").append(std::to_string(i)), {std::cos(a) * 1.2f, std::sin(a) * 1.2f, -2.0f},
                           "materials/knife.json", R"("scale": 0.2, )");
    }
    WriteAsset("scenes/s.json", R"({ "objects": [ )" + objects + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    Step();
    // One draw call for 60 instances is only possible because all the objects name the same mesh
    // file and the same material file; a material of its own for any of them would split the
    // batch.
    EXPECT_EQ(Render().Stats().DrawCalls, 1);
    EXPECT_EQ(Render().Stats().Instances, 60);

    // Hidden objects and objects behind the camera are not drawn.
    E().Find("K0")->SetActive(false);
    // The camera at z = 5 looks towards negative z, so z = 20 lies behind it. Of the 60 objects K0
    // is inactive and K1 is out of view, which leaves 58.
    E().Find("K1")->GetTransform().SetPosition({0, 0, 20});
    Step();
    EXPECT_EQ(Render().Stats().Instances, 58);
    // Only K1 counts as culled. The inactive K0 is left out before visibility is tested, so it
    // must not show up in this number.
    EXPECT_EQ(Render().Stats().Culled, 1);
}

TEST_F(RenderGlTest, RenderViewShowsItsSubtreeInATargetWithATransparentClear) {
    WriteAsset("materials/gold.json", Unlit("#ffc000"));
    // The preview sits under an inactive holder: the main camera never draws it.
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + R"(,
        { "name": "Previews", "active": false, "children": [ )" +
                                    Object("Knife", {0, 0, 0}, "materials/gold.json") + " ] } ] }");
    ASSERT_NE(Load("s"), nullptr);
    RenderTarget target({64, 48});
    Scene* scene = E().GetSceneByName("s");
    // Relies on the holder being the last root object written in the scene. The name check below
    // stops the test if the order ever changes, before the wrong subtree is drawn.
    GameObject* holder = scene->GetRootObjects().back();
    GameObject* knife = holder->Child(0);
    ASSERT_EQ(knife->Name, "Knife");
    Step(); // the renderer sets itself up in its first frame

    // The view starts at the knife and not at its inactive holder, so the holder's state must not
    // hide it. The view's camera stands 3 units in front of the knife, which therefore fills the
    // middle of the target.
    ViewDef view{.Root = knife, .Position = {0, 0, 3}, .FieldOfView = 40};
    Render().RenderView(view, target);
    ASSERT_TRUE(target.Ready());
    ASSERT_NE(target.ColorTexture(), 0u);
    std::vector<uint8_t> px(64 * 48 * 4);
    // Reading pixels works on the bound framebuffer, so the target has to be bound for it.
    // Framebuffer 0, the window's, is bound again afterwards so that later drawing and read-backs
    // do not hit the target.
    ASSERT_TRUE(target.Bind());
    glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Finds a pixel in the tightly packed 64 by 48 read-back: (32, 24) starts at byte (24 * 64 +
    // 32) * 4 = 6272.
    auto at = [&](int x, int y) {
        const uint8_t* p = &px[size_t((y * 64 + x) * 4)];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(ColorNear(at(32, 24), {0xff, 0xc0, 0x00}));
    EXPECT_EQ(at(32, 24)[3], 255);
    // The corner is outside the knife, so its alpha of 0 comes from the clear, while the knife's
    // own pixel above must be opaque.
    EXPECT_EQ(at(1, 1)[3], 0) << "the clear is transparent";

    // The knife's position is the origin, which the main camera sees in the middle of the frame.
    // If the main view drew it, the gold would appear at just this pixel.
    Frame f = Grab();
    EXPECT_TRUE(ColorNear(f.At(f.Width / 2, f.Height / 2), {0x20, 0x30, 0x40})) << "the main view skips the holder";
}

TEST_F(RenderGlTest, ScreenshotIsAPngOfTheDrawableSize) {
    WriteAsset("materials/red.json", Unlit("#ff0000"));
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + ",\n" +
                                    Object("Red", {0, 0, 0}, "materials/red.json") + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    // The test does not create the shots folder, so the request has to make it before it can write
    // the file.
    std::filesystem::path file = _assets.Path() / "shots" / "frame.png";
    bool done = false;
    // The callback refers to a local variable, so it has to run before the test ends. The request
    // alone is not expected to finish the picture: the Step below draws the frame that is saved.
    Render().RequestScreenshot(file, [&](Result<void> r) {
        EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.GetError().Message);
        done = true;
    });
    Step();
    ASSERT_TRUE(done);
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, so the offsets below are right
    // for a PNG without alpha too. The file's own channel count goes to n. The buffer belongs to
    // the caller until stbi_image_free.
    unsigned char* img = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(img, nullptr) << "not a readable PNG";
    EXPECT_EQ(IVec2(w, h), E().ScreenSize());
    // Rows top-down: the centre is the red box, the top-left corner the clear colour.
    const unsigned char* c = img + (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4;
    // The start of the buffer is the top-left pixel. The centre lies h / 2 rows down and w / 2
    // pixels in: for 320 by 480 that would be byte (240 * 320 + 160) * 4 = 307840.
    EXPECT_TRUE(ColorNear({c[0], c[1], c[2], c[3]}, {255, 0, 0}));
    EXPECT_TRUE(ColorNear({img[0], img[1], img[2], img[3]}, {0x20, 0x30, 0x40}));
    stbi_image_free(img);
    // Looks for a leftover of the write under a temporary name: once the screenshot is reported as
    // done, only the finished file may be there.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    // A folder that cannot be written reports Io, and nothing is left behind.
    Result<void> bad = Render().SaveScreenshot("/proc/forbidden/frame.png");
    ASSERT_FALSE(bad.Ok());
    EXPECT_EQ(bad.GetError().Code, ErrorCode::Io);
}

TEST_F(RenderGlTest, FrameCaptureHandsFramesOverLaterInOrder) {
    WriteAsset("scenes/s.json", std::string(R"({ "objects": [ )") + CameraObject + " ] }");
    ASSERT_NE(Load("s"), nullptr);
    std::vector<double> asked, got;
    // The first function is asked once per frame with its time and says yes to each. The second
    // gets the finished pixels with the same time, so comparing the two lists shows which frame a
    // picture came from.
    Render().SetFrameCapture(
        [&](double t) {
            asked.push_back(t);
            return true;
        },
        [&](std::vector<uint8_t> rgba, int w, int h, bool bottomUp, double t) {
            // No width is given, so the size is only checked against the buffer itself: four bytes
            // for each of the w * h pixels. The rows arrive bottom-up, unlike those of a saved
            // screenshot.
            EXPECT_EQ(rgba.size(), size_t(w) * size_t(h) * 4);
            EXPECT_TRUE(bottomUp);
            got.push_back(t);
        });
    Step();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(got.empty()) << "the read-back of a frame is handed over in a later frame";
    Step(5);
    // Six frames have been asked for by now. At least four must have arrived, so up to two may
    // still be on their way and the test does not depend on the exact delay.
    ASSERT_GE(got.size(), 4u);
    // What has arrived must match the start of the asked list one by one, so a frame that is
    // skipped, doubled or out of order fails here.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], asked[i]);
    // Empty functions end the capture. It must happen before the test returns, as the callbacks
    // refer to the local vectors. Frames still on their way are dropped, which is why the count
    // may not change afterwards.
    Render().SetFrameCapture({}, {});
    size_t before = got.size();
    Step(3);
    EXPECT_EQ(got.size(), before);
}

TEST_F(RenderGlTest, CompileShaderReportsTheGlslError) {
    // The raw strings begin with #version directly after the bracket, since GLSL allows nothing
    // but blanks and comments before that line.
    auto ok = Render().CompileShader("ui", R"(#version 330 core
layout(location = 0) in vec3 aPosition;
void main() { gl_Position = vec4(aPosition, 1.0); })",
                                     R"(#version 330 core
out vec4 c; void main() { c = vec4(1.0); })");
    ASSERT_TRUE(ok.Ok()) << ok.GetError().Message;
    EXPECT_NE(ok.Value()->GlName(), 0u);
    // The name nope is declared nowhere, so the vertex shader cannot compile. The fragment shader
    // is valid, which leaves this as the only cause of the error.
    auto bad = Render().CompileShader("broken", "#version 330 core\nvoid main() { gl_Position = nope; }",
                                      "#version 330 core\nvoid main() {}");
    ASSERT_FALSE(bad.Ok());
    EXPECT_EQ(bad.GetError().Code, ErrorCode::ParseError);
}

// The browser build compiles the shipped shaders as GLSL ES 3.00 (WebGL 2), stricter than
// desktop GLSL (no implicit int-to-float, precision rules): each ES variant, plain and
// sRGB-encoding, must compile and link. Mesa's desktop contexts take ES sources.
TEST_F(RenderGlTest, ShippedShadersCompileAsGlslEs) {
    // ES sources compile in a desktop context only with this extension, so without it a failure
    // would say nothing about the shaders themselves.
    if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility")) GTEST_SKIP() << "no GLSL ES on this driver";
    const std::filesystem::path dir = BuildAssets() / "shaders";
    // The define goes on a line of its own right after #version, which must stay first. In a
    // source starting with "#version 300 es" the line break is at index 15, so the text goes in at
    // 16.
    auto withEncode = [](std::string src) {
        const size_t eol = src.find('\n', src.find("#version"));
        return src.insert(eol + 1, "#define BW_ENCODE_SRGB 1\n");
    };
    int checked = 0;
    // The fragment shaders lead the search, and the matching vertex shader is found by name. One
    // without a partner is paired with mesh.vert, as a fragment shader cannot be linked alone.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".frag") continue;
        const std::string name = entry.path().stem().string();
        const std::string vertFile = std::filesystem::exists(dir / (name + ".vert")) ? name + ".vert" : "mesh.vert";
        auto vs = ShaderLibrary::ReadSource(dir, vertFile);
        auto fs = ShaderLibrary::ReadSource(dir, name + ".frag");
        ASSERT_TRUE(vs.Ok() && fs.Ok()) << name;
        const std::string esVs = ToGlslEs(vs.Value()), esFs = ToGlslEs(fs.Value());
        ASSERT_TRUE(esVs.starts_with("#version 300 es\n") && esFs.starts_with("#version 300 es\n")) << name;
        // The ES header must replace the desktop one and not just be put in front of it, since a
        // second #version further down is an error.
        ASSERT_EQ(esFs.find("#version 330"), std::string::npos) << name;
        // Encoding puts the define into both stages, so each pair is compiled twice: once as
        // converted and once with the branches that the define switches on.
        for (bool encode : {false, true}) {
            SCOPED_TRACE(name + (encode ? " (sRGB encoding)" : ""));
            auto built = Render().CompileShader(name + "-es", encode ? withEncode(esVs) : esVs,
                                                encode ? withEncode(esFs) : esFs);
            EXPECT_TRUE(built.Ok()) << built.GetError().Message;
        }
        ++checked;
    }
    // The loop passes without checking anything if the folder holds no fragment shaders, so a
    // least number of shaders is required.
    EXPECT_GE(checked, 5);
    // A source that is already ES has to come back unchanged, so converting it twice does no harm.
    EXPECT_EQ(ToGlslEs("#version 300 es\nvoid main() {}\n"), "#version 300 es\nvoid main() {}\n");
}

} // namespace
} // namespace bw::testing
