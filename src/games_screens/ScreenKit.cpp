/*
 * Builds the object trees of the modal screens: finds or loads their scene, puts an inactive
 * canvas under its root, and adds elements to that canvas. AddElement is the base of the other
 * builders: AddPanel adds an image to its element, AddText a text, and AddButton stacks a Button
 * and a label on a panel. Failures to get the scene or its root are logged and come back as null,
 * which ModalScreen::EnsureBuilt turns into a screen that does not open. Nothing is cached here,
 * so the root is looked up again for each new canvas.
 */
#include "games_screens/ScreenKit.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace bw::screens {
namespace {

// Accepts null, so the result of a lookup by name can be passed straight in. Only root objects are
// compared, and the first match wins.
GameObject* FindRoot(Scene* scene) {
    if (!scene || !scene->IsLoaded()) return nullptr;
    for (GameObject* r : scene->GetRootObjects())
        if (r->Name == RootName) return r;
    return nullptr;
}

// A font that fails to load costs only a warning: null is returned, as for an empty path, and the
// text still appears.
std::shared_ptr<Font> LoadFont(Engine& engine, const std::string& path) {
    if (path.empty()) return nullptr; // the text's default font
    auto font = engine.GetAssets().Load<Font>(path);
    if (font) return font.Value();
    Log::Warning(std::string("games screens: ") + font.GetError().Message + "; the default font is used");
    return nullptr;
}

} // namespace

GameObject* ScreensRoot(Engine& engine) {
    if (GameObject* root = FindRoot(engine.GetSceneByName(SceneName))) return root;
    // A loaded scene without the root is an error here, since loading it additively again would
    // only add a second copy.
    if (engine.IsSceneLoaded(SceneName)) {
        Log::Error(std::string("games screens: scene \"") + SceneName + "\" has no root object \"" + RootName + "\"");
        return nullptr;
    }
    // Read before the load and restored before its result is checked, so a failed load also leaves
    // the game's scene active.
    Scene* active = engine.ActiveScene();
    Result<Scene*> loaded = engine.LoadSceneNow(SceneName, LoadMode::Additive);
    if (active) engine.SetActiveScene(active); // the game's own objects keep going to its scene
    if (!loaded) {
        Log::Error("games screens: " + loaded.GetError().Message + "; the screens cannot open");
        return nullptr;
    }
    GameObject* root = FindRoot(loaded.Value());
    if (!root)
        Log::Error(std::string("games screens: scene \"") + SceneName + "\" has no root object \"" + RootName + "\"");
    return root;
}

GameObject* AddScreenCanvas(Engine& engine, const ScreensStyle& style, const std::string& name, int order) {
    GameObject* root = ScreensRoot(engine);
    if (!root) return nullptr;
    GameObject* canvasObject = engine.CreateObject(name, root);
    // Built while hidden, so every component is created once, with its fields set.
    canvasObject->SetActive(false);
    // An order of 0, as LeaderboardsOverlay gives, sorts at 1000.
    canvasObject->AddComponent<Canvas>()->SortOrder = SortOrder + order;
    RectTransform* rect = canvasObject->AddComponent<RectTransform>();
    // Anchors at opposite corners with a zero size delta make the rectangle follow its parent's
    // size.
    rect->SetAnchorMin(Vec2(0.0f));
    rect->SetAnchorMax(Vec2(1.0f));
    rect->SetSizeDelta(Vec2(0.0f));
    GameObject* dim =
        AddElement(engine, *canvasObject, name + "Dim", {.AnchorMin = Vec2(0.0f), .AnchorMax = Vec2(1.0f)});
    Image* dimImage = dim->AddComponent<Image>();
    dimImage->Color = style.DimColor;
    dimImage->RaycastTarget = true;
    return canvasObject;
}

// With the default anchors, both at the parent's centre, Size is the element's own size; with
// anchors from 0 to 1 it is added to the parent's, so 0 fills it.
GameObject* AddElement(Engine& engine, GameObject& parent, const std::string& name, const Place& place) {
    GameObject* obj = engine.CreateObject(name, &parent);
    RectTransform* rect = obj->AddComponent<RectTransform>();
    rect->SetAnchorMin(place.AnchorMin);
    rect->SetAnchorMax(place.AnchorMax);
    rect->SetSizeDelta(place.Size);
    rect->SetAnchoredPosition(place.Position);
    rect->SetPivot(place.Pivot);
    return obj;
}

GameObject* AddPanel(Engine& engine, GameObject& parent, const std::string& name, const Place& place, Color color,
                     float radius) {
    GameObject* obj = AddElement(engine, parent, name, place);
    Image* image = obj->AddComponent<Image>();
    image->Color = color;
    image->CornerRadius = NonNegativeFloat{radius};
    image->RaycastTarget = true;
    return obj;
}

Text* AddText(Engine& engine, const ScreensStyle& style, GameObject& parent, const std::string& name,
              const Place& place, std::string text, float size, Color color, bool regular) {
    GameObject* obj = AddElement(engine, parent, name, place);
    Text* t = obj->AddComponent<Text>();
    t->Font = LoadFont(engine, regular ? style.RegularFont : style.BoldFont);
    t->FontSize = PositiveFloat{size};
    t->Color = color;
    t->Wrap = false;
    // A long translation, or a larger text size, shrinks to the box.
    t->AutoShrink = true;
    t->SetMessage(std::move(text));
    return t;
}

// The button gets no action here; a ModalScreen binds one with OnClick.
Button* AddButton(Engine& engine, const ScreensStyle& style, GameObject& parent, const std::string& name,
                  const Place& place, std::string label, Color color, float labelSize) {
    GameObject* obj = AddPanel(engine, parent, name, place, color, style.ButtonRadius);
    Button* button = obj->AddComponent<Button>();
    // White leaves the image's own colour unchanged while the button is not pressed.
    button->NormalColor = Color(1.0f);
    button->PressedColor = style.PressedTint;
    AddText(engine, style, *obj, name + "Label", {.AnchorMin = Vec2(0.0f), .AnchorMax = Vec2(1.0f)}, std::move(label),
            labelSize, style.TextColor);
    return button;
}

} // namespace bw::screens
