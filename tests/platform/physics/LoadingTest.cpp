// Bad physics content fails the file that carries it, naming the file, the JSON
// pointer and the fault; good hulls load from glTF; the layer matrix's file is checked.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/physics/MeshPositions.h"

namespace bw::testing {
namespace {

// Checks what becomes of physics data on its way from files into the world: component values,
// meshes for hulls and the layer matrix. The fixture writes one good mesh and two bad ones, and
// LoadComponent wraps a single component in a scene and hands back the load result without
// asserting on it, so that a test can look at the error. Other tests call the mesh reader and
// LayerMatrix::FromJson directly, without a scene. The last one goes past loading and breaks a
// live collider.
class Loading : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        // BoxCorners takes half sizes, so this is a cube with sides of 1 m.
        WriteAsset("meshes/cube.gltf", GltfWithPositions(BoxCorners({0.5f, 0.5f, 0.5f}), "Cube"));
        WriteAsset("meshes/empty.gltf", GltfWithPositions({}, "Empty"));
        WriteAsset("meshes/garbage.gltf", "this is not a mesh");
    }
    Result<Scene*> LoadComponent(const std::string& component) {
        WriteAsset("scenes/bad.json", R"({"objects": [{"name": "Thing", "components": [)" + component + "]}]}");
        // The world has to exist before the load, so that the collider count checked afterwards
        // belongs to a world the failed file could have reached.
        World();
        return E().LoadSceneNow("bad");
    }
};

TEST_F(Loading, ImpossibleValuesFailTheFileAtTheirPlace) {
    struct Case {
        const char* Component;
        const char* Field;
        ErrorCode Code;
    } cases[] = {
        {R"({"type": "BoxCollider", "Size": [0, 1, 1]})", "Size", ErrorCode::InvalidValue},
        {R"({"type": "BoxCollider", "Size": [1, -2, 1]})", "Size", ErrorCode::InvalidValue},
        {R"({"type": "BoxCollider", "Size": -1})", "Size", ErrorCode::InvalidValue},
        {R"({"type": "BoxCollider", "Size": [1, 1e39, 1]})", "Size", ErrorCode::InvalidValue},
        {R"({"type": "BoxCollider", "Size": "big"})", "Size", ErrorCode::WrongType},
        {R"({"type": "SphereCollider", "Radius": 0})", "Radius", ErrorCode::InvalidValue},
        {R"({"type": "SphereCollider", "Radius": -0.5})", "Radius", ErrorCode::InvalidValue},
        {R"({"type": "RigidBody", "Mass": -1})", "Mass", ErrorCode::InvalidValue},
        {R"({"type": "RigidBody", "Mass": 0})", "Mass", ErrorCode::InvalidValue},
        {R"({"type": "RigidBody", "MaxAngularVelocity": -7})", "MaxAngularVelocity", ErrorCode::InvalidValue},
        {R"({"type": "ConvexCollider", "Mesh": "meshes/missing.gltf"})", "Mesh", ErrorCode::MissingAsset},
        {R"({"type": "ConvexCollider", "Mesh": "meshes/empty.gltf"})", "Mesh", ErrorCode::InvalidValue},
        {R"({"type": "ConvexCollider", "Mesh": "meshes/cube.gltf#Nothing"})", "Mesh", ErrorCode::InvalidValue},
        {R"({"type": "ConvexCollider", "Mesh": "meshes/garbage.gltf"})", "Mesh", ErrorCode::ParseError},
        {R"({"type": "ConvexCollider", "Mesh": "../cube.gltf"})", "Mesh", ErrorCode::MissingAsset},
        {R"({"type": "ConvexCollider", "Mesh": ""})", "Mesh", ErrorCode::MissingAsset},
    };
    // The 1e39 in the table is valid JSON but beyond the largest float (about 3.4e38), so it is an
    // invalid value and not a wrong type. The cases overwrite bad.json in the same engine, which
    // works because a failed load leaves no collider behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Component);
        Result<Scene*> r = LoadComponent(c.Component);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.GetError().Code, c.Code) << r.GetError().Message;
        std::string where = std::string("scenes/bad.json: /objects/0/components/0/") + c.Field;
        // With a start of 0, rfind can match only at the beginning, so this is a prefix test:
        // file, pointer and field must lead the message.
        EXPECT_EQ(r.GetError().Message.rfind(where, 0), 0u) << r.GetError().Message;
        EXPECT_EQ(World().ColliderCount(), 0u) << "nothing of a failed file reaches the world";
    }
}

TEST_F(Loading, AHullFromAMeshIsAConvexBodyThatRests) {
    WriteAsset("scenes/s.json", R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "Size": [10, 1, 10]}]},
        {"name": "Piece", "position": [0, 2, 0], "scale": [1, 0.5, 1],
         "components": [{"type": "RigidBody"}, {"type": "ConvexCollider", "Mesh": "meshes/cube.gltf#Cube"}]}]})");
    LoadWith("s");
    const ConvexCollider* hull = Get<ConvexCollider>("Piece");
    // Checked first because the next line reads through the hull.
    ASSERT_TRUE(hull->Mesh.Hull);
    EXPECT_EQ(hull->Mesh.Hull->Points.size(), 8u);
    // This is 3 s of simulation; the fall of 1.75 m takes about 0.6 s and the rest is for
    // settling.
    Step(150);
    // The unit cube squashed to half height rests with its centre 0.25 m up.
    EXPECT_NEAR(Obj("Piece")->GetTransform().Position().y, 0.25f, 0.02f);
}

TEST_F(Loading, MeshPositionsReadEveryPrimitiveAndRefuseBuffersOutsideTheirFolder) {
    auto cube = LoadMeshPositions(_assets.Path() / "meshes/cube.gltf", "meshes/cube.gltf");
    ASSERT_TRUE(cube.Ok()) << cube.GetError().Message;
    EXPECT_EQ(cube.Value(), BoxCorners({0.5f, 0.5f, 0.5f}));
    // 8 points of 3 floats of 4 bytes make 96 bytes, so the buffer has the right size and only its
    // place outside the mesh's folder is wrong.
    WriteAsset("outside.bin", std::string(96, '\0'));
    WriteAsset("meshes/sneaky.gltf",
               R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 96, "uri": "../outside.bin"}],
        "bufferViews": [{"buffer": 0, "byteLength": 96}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3"}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})");
    auto sneaky = LoadMeshPositions(_assets.Path() / "meshes/sneaky.gltf", "meshes/sneaky.gltf");
    ASSERT_FALSE(sneaky.Ok());
    EXPECT_EQ(sneaky.GetError().Code, ErrorCode::ParseError);
    // Here the size is wrong: 12 bytes hold one point, while the accessor asks for 8, which need
    // 96. The read must end in an error and not run past the buffer.
    WriteAsset(
        "meshes/short.gltf",
        R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 12, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}],
        "bufferViews": [{"buffer": 0, "byteLength": 12}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3"}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}]})");
    auto shortBuffer = LoadMeshPositions(_assets.Path() / "meshes/short.gltf", "meshes/short.gltf");
    ASSERT_FALSE(shortBuffer.Ok());
    EXPECT_EQ(shortBuffer.GetError().Code, ErrorCode::ParseError);
}

TEST_F(Loading, TheLayerMatrixNamesKnownLayersInPairs) {
    // The index in this list is the layer number that Touch takes below: Default 0, Knife 1,
    // StuckKnife 2.
    std::vector<std::string> layers{"Default", "Knife", "StuckKnife"};
    struct Case {
        const char* Json;
        ErrorCode Code;
    } cases[] = {
        {R"({"collisions": "Knife"})", ErrorCode::WrongType},
        {R"({"collisions": [["Knife"]]})", ErrorCode::WrongType},
        {R"({"collisions": [["Knife", 3]]})", ErrorCode::WrongType},
        {R"({"collisions": [["Knife", "Fork"]]})", ErrorCode::InvalidValue},
    };
    // The first three cases have the wrong form: no list, a pair with one name, a name that is a
    // number. The last has the right form but names an unknown layer, hence InvalidValue.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Json);
        auto m = LayerMatrix::FromJson(Json::parse(c.Json), layers, "physics.json");
        ASSERT_FALSE(m.Ok());
        EXPECT_EQ(m.GetError().Code, c.Code);
        EXPECT_EQ(m.GetError().Message.rfind("physics.json: /collisions", 0), 0u) << m.GetError().Message;
    }
    auto m = LayerMatrix::FromJson(Json::parse(R"({"collisions": [["Knife", "StuckKnife"], ["Default", "Default"]]})"),
                                   layers, "physics.json");
    ASSERT_TRUE(m.Ok());
    EXPECT_TRUE(m.Value().Touch(1, 2));
    // The file lists the pair in one order only, and it must hold the other way round too.
    EXPECT_TRUE(m.Value().Touch(2, 1));
    EXPECT_FALSE(m.Value().Touch(1, 1));
    EXPECT_FALSE(m.Value().Touch(0, 1)) << "a pair not listed never touches";
    auto all = LayerMatrix::FromJson(Json::parse(R"({"layers": ["Default"]})"), layers, "physics.json");
    ASSERT_TRUE(all.Ok());
    EXPECT_TRUE(all.Value().Touch(1, 1)) << "without a matrix every layer touches";
}

TEST_F(Loading, ABadMatrixIsAFatalContentFault) {
    WriteAsset("physics.json", R"({"layers": ["Default", "Knife"], "collisions": [["Knife", "Spoon"]]})");
    // The matrix is checked when the world comes up, so the fault shows on the engine without
    // loading a scene.
    World();
    ASSERT_NE(E().Fatal(), nullptr);
    EXPECT_EQ(E().Fatal()->Code, ErrorCode::InvalidValue);
}

TEST_F(Loading, AShapeBrokenAtRunTimeIsReportedOnceAndKeepsItsLastGoodShape) {
    WriteAsset("scenes/s.json", R"({"objects": [{"name": "Box", "components": [{"type": "BoxCollider"}]}]})");
    LoadWith("s");
    // A write from code does not pass through the file checks, so the bad size has to be caught
    // while stepping.
    Get<BoxCollider>("Box")->Size = Vec3(0, 1, 1);
    Step(3);
    // Three steps meet the same bad size, but it is reported once and not once per step.
    EXPECT_EQ(Problems(), 1);
    EXPECT_EQ(World().ColliderCount(), 1u);
    Get<BoxCollider>("Box")->Size = Vec3(2, 1, 1);
    Step();
    EXPECT_EQ(Problems(), 1);
}

} // namespace
} // namespace bw::testing
