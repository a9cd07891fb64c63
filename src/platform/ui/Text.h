// Text ("Text"): a UTF-8 string drawn in its RectTransform with a font
// (DejaVu Sans when none is given), a size in canvas units per em, alignment,
// wrapping at the rectangle's width, and an optional outline and drop shadow
// for legibility over the 3D scene. AutoShrink lowers the size (down to a
// quarter) until the text fits its rectangle. The player's text size
// (Accessibility TextScale) multiplies FontSize; in high contrast the ink is
// lightened and outlined in black. Taps pass through text by default
// (RaycastTarget false).
//   { "type": "Text", "Text": "0", "FontSize": 160, "Color": "#ffffff",
//     "OutlineColor": "#000000c0", "OutlineWidth": 4 }
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiValues.h"

namespace bw {

class Font;

class Text : public Graphic {
public:
    static constexpr const char* DefaultFontPath = "fonts/DejaVuSans.ttf";

    std::shared_ptr<bw::Font> Font;               // null: the default font
    PositiveFloat FontSize{48.0f};                // canvas units per em
    TextAlignX AlignX = TextAlignX::Center;
    TextAlignY AlignY = TextAlignY::Middle;
    bool Wrap = true;                             // break lines at the rectangle's width
    PositiveFloat LineSpacing{1.0f};              // multiplies the font's line height
    bool AutoShrink = false;                      // shrink to fit the rectangle
    bw::Color OutlineColor{0.0f, 0.0f, 0.0f, 0.0f}; // sRGB; alpha 0 = no outline
    NonNegativeFloat OutlineWidth{0.0f};          // canvas units (at most a sixth of the size shows)
    bw::Color ShadowColor{0.0f, 0.0f, 0.0f, 0.0f};  // sRGB; alpha 0 = no shadow
    Vec2 ShadowOffset{4.0f, -4.0f};               // canvas units

    Text() { RaycastTarget = false; }

    // The string shown (UTF-8).
    void SetText(std::string text) { _text = std::move(text); }
    const std::string& GetText() const { return _text; }

    // The font drawn with: Font, or the default font (loaded when created);
    // null when neither is available.
    const bw::Font* DrawFont() const;
    // The layout for a rectangle of this size (canvas units); cached while
    // text, style and size stay the same.
    const TextLayoutResult& Layout(Vec2 size) const;
    // The size used by the last layout (FontSize, or less with AutoShrink).
    float LaidOutSize() const { return _cache.Size; }

    void Append(UiDrawContext& ctx) override;
    void OnCreate() override;

    static void Register();

private:
    std::string _text;
    std::shared_ptr<bw::Font> _fallback; // the default font, when Font is null

    struct Cache {
        std::string Text;
        const bw::Font* FontUsed = nullptr;
        TextStyle Style;
        bool AutoShrink = false;
        Vec2 Box{-1.0f};
        float Size = 0.0f; // the size laid out
        TextLayoutResult Result;
    };
    mutable Cache _cache;
};

} // namespace bw
