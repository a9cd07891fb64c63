/*
 * Writes the JSON assets the menu tests run on and opens the scenes built from them. WriteContent
 * turns a MenuContent into numbered wheel materials, knives, targets and colour schemes, then into
 * the scenes "main", "menu" and "gameover", so it has to run before OpenMenu or OpenOverlay. Those
 * two load scenes, step one frame and fetch the MenuControls through Menu, which goes by the root
 * object names spelled out in the scene text. SchemeColor supplies the scheme values both to the
 * written files and to tests that compare against them.
 */
#include "frontend/MenuSupport.h"

#include <algorithm>

#include "frontend/MenuControls.h"
#include "platform/core/Engine.h"

namespace bladewheel::testing {
namespace {

// Writes four numbers, alpha included. std::to_string prints six decimals, which is enough for the
// eighths SchemeColor produces: 0.125 becomes 0.125000 and reads back unchanged.
std::string Json3(bw::Color c) {
    return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + "]";
}

// The objects StartGame finds when it is created and when a run continues.
constexpr const char* ControllerObjects = R"(,
    { "name": "GameMan", "components": [
        { "type": "StartGame" }, { "type": "LeaderboardHandler" },
        { "type": "AudioSource", "Output": "SFX", "PlayOnCreate": false } ] },
    { "name": "MusicMan", "components": [
        { "type": "AudioSource", "Output": "Music", "PlayOnCreate": false }, { "type": "MusicManager" } ] },
    { "name": "CamMan", "components": [ { "type": "Animator", "Default": "menu",
        "States": [ { "Name": "menu" }, { "Name": "play", "Position": [0, 1, 0] }, { "Name": "end" } ],
        "Transitions": [ { "Trigger": "playcam", "To": "play" }, { "Trigger": "endcam", "To": "end" } ] } ] },
    { "name": "cmPlayCam", "components": [ { "type": "Tween" } ] },
    { "name": "Hud", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "ScoreGamePlay", "components": [ { "type": "RectTransform" }, { "type": "Text" }, { "type": "Tween" } ] },
        { "name": "VisibleOnPlay", "children": [
            { "name": "MotivationText", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
            { "name": "MultiplierText", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
            { "name": "BonusSlider", "components": [ { "type": "RectTransform" }, { "type": "Slider" } ] } ] } ] })";

} // namespace

// Every scheme and channel pair gives a different colour, so a mix-up shows. Scheme 1, channel 2
// has 0.125 * 2 = 0.25 in its own component, 0 in the other two and alpha 0.5 + 0.25 = 0.75.
// Channel must be 0 to 2, and components stay within 1 up to k = 7.
bw::Color MenuFixture::SchemeColor(int k, int channel) {
    bw::Color c(0.0f, 0.0f, 0.0f, 1.0f);
    c[channel] = 0.125f * float(k + 1); // exact in binary
    c.a = 0.5f + 0.125f * float(channel);
    return c;
}

// Numbering starts at 0 in each kind, and a count of 0 writes no file of that kind.
void MenuFixture::WriteContent(const MenuContent& content) {
    _withoutContentRules = true;
    for (int i = 0; i < content.Wheels; ++i)
        WriteAsset("resources/WheelMaterials/wheel" + std::to_string(i) + ".json",
                   R"({ "material": { "shader": "lit", "properties": {
                        "_ColorR": "#000000", "_ColorG": "#000000", "_ColorB": "#000000" } } })");
    // The knife is authored at the same position as the Launcher in "main". The raw string is cut
    // twice to splice in the index, giving the names Knife0, Knife1 and so on.
    for (int i = 0; i < content.Knives; ++i)
        WriteAsset("resources/Knives/knife" + std::to_string(i) + ".json", R"({ "template": {
            "name": "Knife)" + std::to_string(i) + R"(", "tag": "Knife", "position": [0, -3, 0], "components": [
                { "type": "Tween", "Tweens": [ { "Property": "PositionY", "To": [1, 0, 0, 0], "Duration": 0.2 } ] },
                { "type": "Reparent", "ParentName": "Wheel" },
                { "type": "BoxCollider", "Size": [0.1, 1, 0.1], "IsTrigger": true } ] } })");
    // Position, rotation and scale all differ from the defaults, so a mounted copy that lost one
    // of them can be told apart. The board id carries the index too: target 2 has "board2".
    for (int i = 0; i < content.Targets; ++i)
        WriteAsset("resources/Targets/target" + std::to_string(i) + ".json", R"({ "template": {
            "name": "Target)" + std::to_string(i) + R"(", "tag": "Target",
            "position": [0, 0.5, -0.25], "rotation": [0, 0, 30], "scale": [0.5, 0.5, 0.5],
            "components": [ { "type": "LeaderBoardId", "Id": "board)" + std::to_string(i) +
                                                                                 R"(" } ],
            "children": [ { "name": "Fractured" }, { "name": "Model" } ] } })");
    std::string schemes;
    for (int k = 0; k < content.Schemes; ++k) {
        // SafeSchemes is searched for k, so its order and duplicates do not matter, and an index
        // without a scheme has no effect.
        WriteAsset(
            "schemes/s" + std::to_string(k) + ".json",
            R"({ "kind": "ColorSchemeScriptable", "ColorR": )" + Json3(SchemeColor(k, 0)) + R"(, "ColorG": )" +
                Json3(SchemeColor(k, 1)) + R"(, "ColorB": )" + Json3(SchemeColor(k, 2)) + R"(, "ColorBlindSafe": )" +
                (std::count(content.SafeSchemes.begin(), content.SafeSchemes.end(), k) ? "true" : "false") + " }");
        // The comma goes before every entry but the first, since JSON allows none at the end. No
        // schemes leaves an empty ColorSchemes array.
        schemes += (k ? ", " : "") + std::string("\"schemes/s") + std::to_string(k) + ".json\"";
    }

    // Both alternatives begin with a comma and carry on the objects list, and both bring a GameMan
    // with a LeaderboardHandler, so "main" has exactly one either way.
    WriteAsset("scenes/main.json", std::string(R"({ "objects": [
        { "name": "Catalogue", "components": [ { "type": "AssetManager" } ] },
        { "name": "Wheel", "position": [0, 2, 0], "rotation": [0, 0, 45], "components": [
            { "type": "MeshRenderer" }, { "type": "WheelHandler" }, { "type": "Exploder" }, { "type": "SlowdownEffect" } ] },
        { "name": "Launcher", "position": [0, -3, 0], "components": [ { "type": "Launcher" } ] })") +
                                       (content.FullMain ? ControllerObjects : R"(,
        { "name": "GameMan", "components": [ { "type": "LeaderboardHandler" } ] })") +
                                       " ] }");

    const std::string knifeUi = content.KnifeUi ? R"(,
        { "name": "MenuCanvas", "components": [ { "type": "Canvas" } ], "children": [
            { "name": "KnifeUI", "components": [ { "type": "RectTransform" }, { "type": "UiModelView" } ] } ] })"
                                                : "";
    // "#menu" and "#help" refer to the id fields, while Menu finds the root by its name, MenuRoot;
    // renaming one does not change the other. NextKnife covers 200 by 200 units from its corner
    // anchor, so a tap at (100, 100) lands on it and runs PlayClick, then KnifeChangePressed with
    // 1.
    WriteAsset("scenes/menu.json", R"({ "objects": [
        { "name": "MenuRoot", "id": "menu", "components": [
            { "type": "AudioSource", "Output": "UI", "PlayOnCreate": false },
            { "type": "MenuControls", "MainMenuActive": true, "HelpCanvas": "#help", "ColorSchemes": [ )" +
                                       schemes + R"( ] } ] },
        { "name": "Help", "id": "help", "components": [ { "type": "Canvas", "SortOrder": 5 },
            { "type": "Tween", "Tweens": [ { "Property": "Scale", "To": [1.5, 1.5, 1.5, 0], "Duration": 0.25 } ] } ] },
        { "name": "Buttons", "components": [ { "type": "Canvas" } ], "children": [
            { "name": "NextKnife", "components": [
                { "type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [0, 0], "Pivot": [0, 0], "SizeDelta": [200, 200] },
                { "type": "Image" },
                { "type": "Button", "OnClick": [
                    { "target": "#menu", "component": "MenuControls", "method": "PlayClick" },
                    { "target": "#menu", "component": "MenuControls", "method": "KnifeChangePressed", "arg": 1 } ] } ] } ] })" +
                                       knifeUi + " ] }");
    WriteAsset("scenes/gameover.json", R"({ "objects": [
        { "name": "OverlayRoot", "components": [
            { "type": "AudioSource", "Output": "UI", "PlayOnCreate": false },
            { "type": "MenuControls", "MainMenuActive": false } ] },
        { "name": "GameScoreFinal", "components": [ { "type": "Text" } ] },
        { "name": "FreeContinueButton" } ] })");
}

MenuControls& MenuFixture::OpenMenu() {
    LoadScene("main");
    LoadScene("menu");
    Step();
    return *Menu();
}

// Does not load "main"; a test that needs the wheel or a target loads it first. The root is named
// explicitly because Menu looks for MenuRoot by default.
MenuControls& MenuFixture::OpenOverlay() {
    LoadScene("gameover");
    Step();
    return *Menu("OverlayRoot");
}

MenuControls* MenuFixture::Menu(const char* object) {
    bw::GameObject* o = Game().Find(object);
    EXPECT_NE(o, nullptr) << object;
    return o ? o->GetComponent<MenuControls>() : nullptr;
}

} // namespace bladewheel::testing
