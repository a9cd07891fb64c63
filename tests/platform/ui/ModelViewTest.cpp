// The 3D-in-UI view headless: entries are made under the container root with
// the shown object's name, found again, and removed with their object.
#include "UiTesting.h"

#include <limits>

#include "platform/ui/UiModelEntry.h"
#include "platform/ui/UiModelView.h"

namespace bw::testing {
namespace {

class ModelViewTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        WriteAsset("scenes/main.json", R"({ "objects": [ { "name": "GameMan" } ] })");
        WriteAsset("scenes/menu.json", R"({ "objects": [ { "name": "Canvas", "components": [ { "type": "Canvas" } ],
            "children": [ { "name": "KnifeUI", "components": [ { "type": "RectTransform", "SizeDelta": [400, 400] },
              { "type": "UiModelView" } ] } ] } ] })");
        Ui();
        Load("main");
        Load("menu");
        Step();
        _view = E().Find("KnifeUI")->GetComponent<UiModelView>();
    }
    // A preview object as the menu makes one: a root of the active scene, tagged "Knife".
    GameObject* Preview(const std::string& name) {
        GameObject* o = E().CreateObject(name);
        o->Tag = "Knife";
        o->GetTransform().SetLocalEulerAngles({0, 0, 90});
        return o;
    }
    GameObject* Container() {
        for (GameObject* root : E().GetSceneByName("main")->GetRootObjects())
            if (root->Name == UiModelView::ContainerName) return root;
        return nullptr;
    }
    UiModelView* _view = nullptr;
};

TEST_F(ModelViewTest, ShowMakesAnEntryNamedAfterTheObjectUnderTheContainerRoot) {
    EXPECT_STREQ(UiModelView::ContainerName, "UIModelRenderRoot");
    EXPECT_EQ(Container(), nullptr); // made when first needed
    GameObject* knife = Preview("UIKnife_0");
    _view->Show(knife);
    GameObject* root = Container();
    ASSERT_NE(root, nullptr); // in "main", the scene active when it was needed
    ASSERT_EQ(root->ChildCount(), 1);
    GameObject* entry = root->Child(0);
    EXPECT_NE(entry->Name.find("UIKnife_0"), std::string::npos);
    EXPECT_EQ(entry->GetComponent<UiModelEntry>()->Target.Get(), knife);
    EXPECT_EQ(_view->Shown(), knife);
    // The object keeps its pose under the entry, out of the main camera's reach, and stays findable.
    EXPECT_EQ(knife->Parent(), entry);
    EXPECT_NEAR(knife->GetTransform().LocalEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_LT(knife->GetTransform().Position().y, -1000.0f);
    EXPECT_EQ(E().FindAllWithTag("Knife").size(), 1u);
    // Showing it again reuses its entry.
    _view->Show(knife);
    EXPECT_EQ(root->ChildCount(), 1);
}

TEST_F(ModelViewTest, EachShownObjectKeepsItsOwnEntryUntilItIsDestroyed) {
    GameObject* first = Preview("UIKnife_0");
    _view->Show(first);
    GameObject* gift = Preview("GiftBox");
    _view->Show(gift);
    GameObject* root = Container();
    ASSERT_EQ(root->ChildCount(), 2);
    EXPECT_NE(root->Child(1)->Name.find("GiftBox"), std::string::npos);
    EXPECT_NE(root->Child(0)->GetTransform().Position(), root->Child(1)->GetTransform().Position());

    // The next knife step destroys every knife; its entry goes after it.
    for (GameObject* k : E().FindAllWithTag("Knife"))
        if (k->Name.find("Knife") != std::string::npos) E().Destroy(k);
    Step(2);
    ASSERT_EQ(root->ChildCount(), 1);
    EXPECT_NE(root->Child(0)->Name.find("GiftBox"), std::string::npos);
    EXPECT_EQ(_view->Shown(), gift);

    // Closing a popup removes the entries whose names hold "Gift", with their objects.
    for (int i = 0; i < root->ChildCount(); ++i)
        if (root->Child(i)->Name.find("Gift") != std::string::npos) E().Destroy(root->Child(i));
    Step(2);
    EXPECT_EQ(root->ChildCount(), 0);
    EXPECT_EQ(_view->Shown(), nullptr);
    EXPECT_EQ(Problems(), 0);
}

TEST_F(ModelViewTest, ShowingNothingOrWhatCannotBeShownLeavesTheViewEmpty) {
    _view->Show(nullptr);
    EXPECT_EQ(_view->Shown(), nullptr);
    _view->Show(E().Find("Canvas")); // holds the view itself
    EXPECT_EQ(_view->Shown(), nullptr);
    EXPECT_EQ(Problems(), 1);
    EXPECT_NE(E().Find("KnifeUI"), nullptr);
}

TEST_F(ModelViewTest, AReloadedSceneGetsAFreshContainer) {
    _view->Show(Preview("UIKnife_0"));
    Load("main", LoadMode::Single);
    Load("menu");
    Step();
    EXPECT_EQ(Container(), nullptr);
    auto* view = E().Find("KnifeUI")->GetComponent<UiModelView>();
    view->Show(Preview("UIKnife_1"));
    ASSERT_NE(Container(), nullptr);
    EXPECT_EQ(Container()->ChildCount(), 1);
}

TEST(ModelViewSize, TheOffscreenImageIsHeldToTwiceTheElementAndTheScreen) {
    struct Case {
        const char* Name;
        IVec2 Pixels;
        float Scale;
        IVec2 Screen;
        IVec2 Expected;
    };
    const Case cases[] = {
        {"one to one", {400, 300}, 1.0f, {540, 960}, {400, 300}},
        {"twice as sharp", {400, 300}, 2.0f, {540, 960}, {800, 600}},
        {"half", {400, 300}, 0.5f, {540, 960}, {200, 150}},
        {"a scale set past 2 from code", {400, 300}, 512.0f, {540, 960}, {800, 600}},
        {"an element wider than the screen", {4000, 300}, 2.0f, {540, 960}, {1080, 600}},
        {"no screen size yet", {400, 300}, 2.0f, {0, 0}, {800, 600}},
        {"a collapsed element", {0, 0}, 1.0f, {540, 960}, {1, 1}},
        {"a negative scale", {400, 300}, -3.0f, {540, 960}, {400, 300}},
        {"not a number", {400, 300}, std::numeric_limits<float>::quiet_NaN(), {540, 960}, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(UiModelView::OffscreenSize(c.Pixels, c.Scale, c.Screen), c.Expected);
    }
}

} // namespace
} // namespace bw::testing
