// ScreenKit: the look and the building blocks of the games service's screens
// (the sign-in prompt and the leaderboards overlay): their style (colours,
// corner radii and fonts, which the game passes in), and helpers that add UI
// objects (panels, texts, buttons) made of the UI module's components. Also
// finds or loads the scene the screens live in, "games_screens", whose root
// object "GamesScreens" holds them.
#pragma once

#include <string>

#include "platform/core/Math.h"
#include "platform/core/Translation.h"

namespace bw {

class Button;
class Engine;
class GameObject;
class Image;
class Text;

// How the screens look. The defaults are a plain dark theme in the UI's
// default font; a game passes its own palette and fonts so that the screens
// match its menus.
struct ScreensStyle {
    Color PanelColor{0.16f, 0.16f, 0.20f, 1.0f};         // the screens' panels (sRGB, as every colour here)
    Color DimColor{0.0f, 0.0f, 0.0f, 0.8f};              // the veil over the game behind an open screen
    Color FieldColor{0.10f, 0.10f, 0.13f, 1.0f};         // the sign-in's text field
    Color AccentColor{1.0f, 0.8f, 0.3f, 1.0f};           // the player's own row and line
    Color AccentRowColor{1.0f, 0.8f, 0.3f, 0.15f};       // behind the player's own row
    Color TextColor{1.0f, 1.0f, 1.0f, 1.0f};             // titles, labels, names, scores
    Color SoftTextColor{0.8f, 0.8f, 0.85f, 1.0f};        // headings and captions
    Color HintColor{0.55f, 0.55f, 0.62f, 1.0f};          // hints and notes
    Color ErrorColor{1.0f, 0.42f, 0.38f, 1.0f};          // a refused name's reason
    Color PrimaryButtonColor{0.2f, 0.45f, 0.85f, 1.0f};  // OK, CLOSE
    Color SecondaryButtonColor{1.0f, 1.0f, 1.0f, 0.13f}; // Cancel, the paging arrows
    Color PressedTint{0.78f, 0.78f, 0.82f, 1.0f};        // multiplies a pressed button's colour
    float PanelRadius = 48.0f;                           // canvas units
    float ButtonRadius = 36.0f;                          // canvas units
    // Fonts (asset paths; empty: the UI's default font).
    std::string BoldFont{};    // titles, labels, rows
    std::string RegularFont{}; // captions, hints, names
};

namespace screens {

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
GameObject* AddScreenCanvas(Engine& engine, const ScreensStyle& style, const std::string& name, int order);
// A child with a RectTransform at `place`.
GameObject* AddElement(Engine& engine, GameObject& parent, const std::string& name, const Place& place);
// A child with a rounded, tap-catching panel image.
GameObject* AddPanel(Engine& engine, GameObject& parent, const std::string& name, const Place& place, Color color,
                     float radius);
// A child text in the style's bold font (its regular one when `regular`), not
// catching taps, shrinking to its box.
Text* AddText(Engine& engine, const ScreensStyle& style, GameObject& parent, const std::string& name,
              const Place& place, std::string text, float size, Color color, bool regular = false);
// A child button: a rounded image in `color`, a Button tinted with the style's
// PressedTint, and a bold label in the style's Text colour.
Button* AddButton(Engine& engine, const ScreensStyle& style, GameObject& parent, const std::string& name,
                  const Place& place, std::string label, Color color, float labelSize);

} // namespace screens
} // namespace bw
