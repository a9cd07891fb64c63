// Text ("Text"): a UTF-8 string drawn in its RectTransform with a font
// (DejaVu Sans when none is given), a size in canvas units per em, alignment,
// wrapping at the rectangle's width, and an optional outline and drop shadow
// for legibility over the 3D scene. AutoShrink lowers the size (down to a
// quarter) until the text fits its rectangle without breaking a word. The
// player's text size (Accessibility TextScale) multiplies FontSize; in high
// contrast the ink is lightened and outlined in black. Taps pass through text
// by default (RaycastTarget false). A text written in a scene is a message: it
// shows in the current language (Translation.h) and follows a change of
// language; "Translate": false keeps it as written (digits, symbols). Code
// shows a message with SetMessage and data (a score, a player's name) with
// SetText.
//   { "type": "Text", "Text": "0", "FontSize": 160, "Color": "#ffffff",
//     "OutlineColor": "#000000c0", "OutlineWidth": 4 }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/CheckedValues.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

namespace bw {

class Font;

// A value for a message's numbered place: data shown as it is, or (Translate)
// a message of its own, translated with the pattern.
struct TextArg {
    std::string Value;
    bool Translate = false;
    TextArg(std::string value, bool translate = false) : Value(std::move(value)), Translate(translate) {}
    TextArg(const char* value, bool translate = false) : Value(value), Translate(translate) {}
};

class Text : public Graphic {
public:
    static constexpr const char* DefaultFontPath = "fonts/DejaVuSans.ttf";

    std::shared_ptr<bw::Font> Font; // null: the default font
    PositiveFloat FontSize{48.0f};  // canvas units per em
    TextAlignX AlignX = TextAlignX::Center;
    TextAlignY AlignY = TextAlignY::Middle;
    bool Wrap = true;                               // break lines at the rectangle's width
    PositiveFloat LineSpacing{1.0f};                // multiplies the font's line height
    bool AutoShrink = false;                        // shrink to fit the rectangle
    bw::Color OutlineColor{0.0f, 0.0f, 0.0f, 0.0f}; // sRGB; alpha 0 = no outline
    NonNegativeFloat OutlineWidth{0.0f};            // canvas units (at most a sixth of the size shows)
    bw::Color ShadowColor{0.0f, 0.0f, 0.0f, 0.0f};  // sRGB; alpha 0 = no shadow
    Vec2 ShadowOffset{4.0f, -4.0f};                 // canvas units
    bool Translate = true;                          // a scene's text is shown translated

    Text() { RaycastTarget = false; }

    // Shows text as it is (UTF-8): numbers, names, anything not to translate.
    void SetText(std::string text);
    // Shows a message: source is the English text, translated into the current
    // language (again whenever it changes), its "{0}", "{1}", ... filled with args.
    void SetMessage(std::string source, std::vector<TextArg> args = {});
    // The string shown (UTF-8), in the current language.
    const std::string& GetText() const;
    // The text as written or set: a message's English source.
    const std::string& Source() const { return _text; }
    // Whether the text is a message of the catalogue (not data shown as it is).
    bool IsMessage() const { return Translate && !_literal; }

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
    std::vector<TextArg> _args;          // a message's arguments
    bool _literal = false;               // set by SetText: shown as it is
    mutable std::string _shown;          // _text in the language of _shownFor
    mutable uint32_t _shownFor = 0;      // Translation::Generation() of _shown; 0 = stale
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
