// ScreenKit: the look and the building blocks of the games service's screens
// (the sign-in prompt and the leaderboards overlay): the game's colours and
// fonts, and helpers that add UI objects (panels, texts, buttons) made of the
// UI module's components. Also finds or loads the scene the screens live in,
// "games_screens", whose root object "GamesScreens" holds them.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/Translation.h"

namespace bw {

class Button;
class Engine;
class GameObject;
class Image;
class Text;

namespace screens {

// Colours (sRGB) and fonts shared with the menu and the popups.
inline const Color PanelColor{0x2a / 255.0f, 0x29 / 255.0f, 0x50 / 255.0f, 1.0f};
inline const Color DimColor{0x0c / 255.0f, 0x0b / 255.0f, 0x1a / 255.0f, 0xcc / 255.0f};
inline const Color FieldColor{0x1c / 255.0f, 0x1b / 255.0f, 0x33 / 255.0f, 1.0f};
inline const Color AccentColor{0xf5 / 255.0f, 0xc5 / 255.0f, 0x42 / 255.0f, 1.0f};
inline const Color AccentRowColor{0xf5 / 255.0f, 0xc5 / 255.0f, 0x42 / 255.0f, 0x26 / 255.0f};
inline const Color TextColor{1.0f, 1.0f, 1.0f, 1.0f};
inline const Color SoftTextColor{0xc9 / 255.0f, 0xc9 / 255.0f, 0xe0 / 255.0f, 1.0f};
inline const Color HintColor{0x8a / 255.0f, 0x89 / 255.0f, 0xb0 / 255.0f, 1.0f};
inline const Color ErrorColor{0xff / 255.0f, 0x6f / 255.0f, 0x61 / 255.0f, 1.0f};
inline const Color PrimaryButtonColor{0xd5 / 255.0f, 0x5e / 255.0f, 0x00 / 255.0f, 1.0f};
inline const Color SecondaryButtonColor{1.0f, 1.0f, 1.0f, 0x22 / 255.0f};
inline const Color PressedTint{0xc8 / 255.0f, 0xc8 / 255.0f, 0xd0 / 255.0f, 1.0f};
inline constexpr float PanelRadius = 48.0f;  // canvas units
inline constexpr float ButtonRadius = 36.0f; // canvas units
inline constexpr const char* BoldFont = "fonts/DejaVuSans-Bold.ttf";
inline constexpr const char* RegularFont = "fonts/DejaVuSans.ttf";

// The scene holding the screens and its root object.
inline constexpr const char* SceneName = "games_screens";
inline constexpr const char* RootName = "GamesScreens";
// Canvas order of the screens: above every game canvas (popups use 30).
inline constexpr int SortOrder = 1000;

// Where the layout of an element goes in its parent (canvas units).
struct Place {
    Vec2 AnchorMin{0.5f};
    Vec2 AnchorMax{0.5f};
    Vec2 Size{0.0f};
    Vec2 Position{0.0f};
    Vec2 Pivot{0.5f};
};

// The root object "GamesScreens" of the scene "games_screens", loading the scene when it is
// not loaded (the game's active scene stays active); null, logged, when the scene fails.
GameObject* ScreensRoot(Engine& engine);

// A new, inactive screen canvas under the screens' root (SortOrder + order) covering the
// window, with a full-screen dim that catches every tap. Null when there is no root.
GameObject* AddScreenCanvas(Engine& engine, const std::string& name, int order);
// A child with a RectTransform at `place`.
GameObject* AddElement(Engine& engine, GameObject& parent, const std::string& name, const Place& place);
// A child with a rounded, tap-catching panel image.
GameObject* AddPanel(Engine& engine, GameObject& parent, const std::string& name, const Place& place, Color color,
                     float radius);
// A child text (bold unless `regular`), not catching taps.
Text* AddText(Engine& engine, GameObject& parent, const std::string& name, const Place& place, std::string text,
              float size, Color color, bool regular = false);
// A child button like the menu's: a rounded image, a Button and a white bold label.
Button* AddButton(Engine& engine, GameObject& parent, const std::string& name, const Place& place,
                  std::string label, Color color, float labelSize);

// A board id as a title for the player: "board_cat" -> "Cat", "board_big_owl" -> "Big Owl".
std::string BoardTitle(std::string_view boardId);

} // namespace screens
} // namespace bw
