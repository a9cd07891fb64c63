// Canvas meshes, built headless: one vertex buffer per canvas in draw order,
// solid panels and atlas text sharing a batch, hidden things left out.
#include "UiTesting.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace bw::testing {
namespace {

// Loads canvases from JSON, has UiSystem build their meshes without a renderer, and checks the
// quads, batches and order that come out. Each quad is four vertices and six indices, so the tests
// count quads from the index buffer. The vertex's Shape.w tells solid fills from glyphs, which
// lets panels and text share the atlas batch. Meshes are read by position, in the same order as
// the canvas tree's list.
class MeshTest : public UiFixture {
protected:
    const std::vector<UiMesh>& Build() { return E().GetSystem<UiSystem>()->BuildMeshes(E(), E().ScreenSize()); }
};

// Returns n objects joined by commas without enclosing brackets, so the caller can append more
// siblings. Each button is a panel with one "OK" label stretched over it.
std::string Buttons(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        // Centres are 160 units apart and buttons 140 high, leaving gaps of 20. With n = 10 they
        // run from -800 to 640.
        std::string y = std::to_string(-800 + i * 160);
        out += (i ? "," : "") + std::string(R"({ "name": "B)") + std::to_string(i) + R"(", "components": [
            { "type": "RectTransform", "SizeDelta": [600, 140], "AnchoredPosition": [0, )" +
               y + R"(] },
            { "type": "Image", "Color": "#ff8800", "CornerRadius": 40 }, { "type": "Button" } ],
          "children": [ { "name": "L", "components": [ { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1],
            "SizeDelta": [0, 0] }, { "type": "Text", "Text": "OK", "FontSize": 80 } ] } ] })";
    }
    return out;
}

TEST_F(MeshTest, AScreenOfButtonsIsOneMeshAndOneBatch) {
    WriteAsset("scenes/m.json", R"({ "objects": [ { "name": "Canvas", "components": [ { "type": "Canvas" } ],
        "children": [ )" + Buttons(10) +
                                    R"(,
          { "name": "Title", "components": [ { "type": "RectTransform", "SizeDelta": [1000, 200], "AnchoredPosition": [0, 800] },
            { "type": "Text", "Text": "Bladewheel", "FontSize": 120, "OutlineColor": "#000000", "OutlineWidth": 6 } ] },
          { "name": "Gone", "active": false, "components": [ { "type": "RectTransform" }, { "type": "Image" } ] },
          { "name": "Clear", "components": [ { "type": "RectTransform" }, { "type": "Image", "Color": "#ffffff00" } ] },
          { "name": "NoSource", "components": [ { "type": "RectTransform" }, { "type": "RawImage" } ] } ] } ] })");
    Ui();
    Load("m");
    Step();
    const std::vector<UiMesh>& meshes = Build();
    ASSERT_EQ(E().GetSystem<UiSystem>()->Tree().Canvases().size(), 1u);
    const UiMesh& m = meshes[0];
    ASSERT_EQ(m.Batches().size(), 1u);
    EXPECT_EQ(m.Batches()[0].Texture.Kind, UiTextureKind::Atlas);
    // 10 panels + 10 x "OK" + "Bladewheel" twice (outline under fill) + the focus
    // ring's four bars round the first button; nothing for the rest.
    EXPECT_EQ(m.Indices().size() / 6, size_t(10 + 10 * 2 + 10 * 2 + 4));
    // The 10 + 20 + 20 + 4 = 54 quads make 324 indices and 216 vertices, so no vertex is shared
    // between quads.
    EXPECT_EQ(m.Vertices().size(), m.Indices().size() / 6 * 4);
    // Hierarchy order: the first panel's quad comes before its label's glyphs.
    EXPECT_EQ(m.Vertices()[0].Shape.w, UiMesh::ModeSolid);
    // Vertex 4 is the first corner of the second quad, the "O" of the first label, which must
    // follow its panel to be drawn over it.
    EXPECT_GE(m.Vertices()[4].Shape.w, 0.0f);
    // The labels and title use nine different characters: O and K, then B, l, a, d, e, w and h.
    EXPECT_GT(E().GetSystem<UiSystem>()->Atlas().GlyphCount(), 5);
}

TEST_F(MeshTest, CanvasesGetTheirOwnMeshInDrawOrder) {
    WriteAsset("scenes/m.json", R"({ "objects": [
        { "name": "Top", "components": [ { "type": "Canvas", "SortOrder": 2 } ],
          "children": [ { "name": "A", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] },
        { "name": "Hidden", "active": false, "components": [ { "type": "Canvas" } ],
          "children": [ { "name": "B", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] },
        { "name": "Bottom", "components": [ { "type": "Canvas" } ],
          "children": [ { "name": "C", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] },
                        { "name": "D", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] } ] })");
    Ui();
    Load("m");
    Build();
    const auto& canvases = E().GetSystem<UiSystem>()->Tree().Canvases();
    // The file holds three canvases; the inactive one must not appear in the tree at all.
    ASSERT_EQ(canvases.size(), 2u);
    // Top comes first in the file, but its SortOrder of 2 moves it behind Bottom, which sets none.
    // Later canvases are drawn over earlier ones.
    EXPECT_EQ(canvases[0].Root->Name(), "Bottom");
    EXPECT_EQ(canvases[1].Root->Name(), "Top");
    // Mesh 0 is Bottom's: its two images give 2 x 6 indices, and with no button in the scene there
    // is no focus ring to add more.
    EXPECT_EQ(E().GetSystem<UiSystem>()->BuildMeshes(E(), E().ScreenSize())[0].Indices().size(), 12u);
}

} // namespace
} // namespace bw::testing
