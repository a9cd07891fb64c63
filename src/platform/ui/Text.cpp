/*
 * Turns a string or a translatable message into glyph quads for the UI mesh. GetText yields the
 * string to show, Layout breaks and places it in a box and caches the result, and Append draws
 * that layout as up to three passes over the same glyphs: shadow, outline and fill. The message
 * string is rebuilt when the translation generation changes, the layout when its text, font, style
 * or box does.
 */
#include "platform/ui/Text.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Translation.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiDraw.h"

namespace bw {

namespace {
// Exact float comparison is enough here: unchanged inputs give the same values again, and a false
// mismatch would only cost a new layout.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
    return a.Size == b.Size && a.LineSpacing == b.LineSpacing && a.AlignX == b.AlignX && a.AlignY == b.AlignY &&
           a.Wrap == b.Wrap && a.RightToLeft == b.RightToLeft;
}
} // namespace

void Text::OnCreate() {
    // The default font is loaded only for a text without its own; DrawFont still prefers a Font
    // assigned later.
    if (Font || _fallback) return;
    auto font = Engine::Get().GetAssets().Load<bw::Font>(DefaultFontPath);
    if (!font) {
        Log::Warning("Text on " + Name() + ": no font and the default font is unavailable (" + font.GetError().Message +
                     "); it draws nothing");
        return;
    }
    _fallback = font.Value();
}

void Text::SetText(std::string text) {
    _text = std::move(text);
    // Arguments belong to a message, so plain text drops those left by an earlier SetMessage.
    _args.clear();
    _literal = true;
    _shownFor = 0;
}

void Text::SetMessage(std::string source, std::vector<TextArg> args) {
    _text = std::move(source);
    _args = std::move(args);
    _literal = false;
    Translate = true;
    _shownFor = 0;
}

const std::string& Text::GetText() const {
    if (!IsMessage()) return _text;
    const uint32_t generation = Translation::Generation();
    if (_shownFor != generation) {
        std::vector<std::string> args;
        args.reserve(_args.size());
        // Arguments are translated one by one before they are put into the translated pattern, so
        // a name can be looked up while a number passes through as it is.
        for (const TextArg& a : _args) args.push_back(a.Translate ? Translation::Get(a.Value) : a.Value);
        _shown = FormatMessage(Translation::Get(_text), args);
        _shownFor = generation;
    }
    return _shown;
}

const bw::Font* Text::DrawFont() const { return Font ? Font.get() : _fallback.get(); }

// The reference returned points into _cache, so a later call with other inputs overwrites what it
// refers to.
const TextLayoutResult& Text::Layout(Vec2 size) const {
    const bw::Font* font = DrawFont();
    // The player's text size (Accessibility) scales every text; AutoShrink still keeps it in its box.
    const float scale = Engine::Exists() ? std::clamp(Engine::Get().GetAccessibility().TextScale, 0.5f, 2.0f) : 1.0f;
    // A right-to-left language mirrors the layout: text set to start at the
    // left starts at the right.
    const bool rtl = Translation::RightToLeft();
    TextAlignX alignX = AlignX;
    if (rtl && alignX != TextAlignX::Center) alignX = alignX == TextAlignX::Left ? TextAlignX::Right : TextAlignX::Left;
    TextStyle style{.Size = float(FontSize) * scale,
                    .LineSpacing = LineSpacing,
                    .AlignX = alignX,
                    .AlignY = AlignY,
                    .Wrap = Wrap,
                    .RightToLeft = rtl};
    if (_cache.FontUsed == font && _cache.Box == size && _cache.AutoShrink == AutoShrink &&
        SameStyle(_cache.Style, style) && _cache.Text == GetText())
        return _cache.Result;

    _cache.Text = GetText();
    _cache.FontUsed = font;
    // The style is stored before any shrinking, because the check above compares it with the
    // requested style. Storing the shrunk size would make each call for a shrunk text lay it out
    // again.
    _cache.Style = style;
    _cache.AutoShrink = AutoShrink;
    _cache.Box = size;
    _cache.Size = style.Size;
    _cache.Result = {};
    if (!font) return _cache.Result;

    std::u32string codePoints = DecodeUtf8(_cache.Text);
    TextLayoutResult result = LayoutText(*font, codePoints, style, size);
    // Shrink in 10 % steps down to a quarter of the size while it overflows.
    const float smallest = float(FontSize) * scale * 0.25f;
    // A word broken in two reads worse than a smaller size.
    while (AutoShrink && (!result.Fits(size) || result.BrokeWord) && style.Size * 0.9f >= smallest) {
        // A size of 40 goes to 36, then 32.4, and stops after at most 13 steps at about 10.2,
        // since the next step would fall below the limit of 10. Text that still overflows there is
        // kept at that size.
        style.Size *= 0.9f;
        result = LayoutText(*font, codePoints, style, size);
    }
    _cache.Size = style.Size;
    _cache.Result = std::move(result);
    return _cache.Result;
}

void Text::Append(UiDrawContext& ctx) {
    const bw::Font* font = DrawFont();
    if (!font || GetText().empty()) return;
    const UiRect& rect = ctx.Place.Rect;
    const TextLayoutResult& layout = Layout(rect.Size());
    if (layout.Glyphs.empty()) return;

    // High contrast: lighter ink and a solid dark outline around every text.
    const bool contrast = UiHighContrast();
    const bw::Color fill = contrast ? HighContrastInk(DrawColor()) : DrawColor();
    const bw::Color outlineColor = contrast ? bw::Color(0.0f, 0.0f, 0.0f, 1.0f) : OutlineColor;
    // At a laid-out size of 50 the outline is at least 3 canvas units wide; a wider OutlineWidth
    // is kept.
    const float outlineWidth = contrast ? std::max(float(OutlineWidth), LaidOutSize() * 0.06f) : float(OutlineWidth);
    const float onEdge = float(bw::Font::SdfOnEdge) / 255.0f;
    // The outline is the same distance field cut further out: OutlineWidth in
    // canvas units is that many base-size pixels times SdfBaseSize / size.
    float outlinePixels = outlineWidth * bw::Font::SdfBaseSize / std::max(LaidOutSize(), 1e-3f);
    // The field reaches only SdfPadding (8) pixels past the glyph's edge, so the outline stops at
    // 7; beyond that the bitmap's border would cut it off.
    outlinePixels = std::min(outlinePixels, float(bw::Font::SdfPadding) - 1.0f);
    const bool outline = outlineColor.a > 0.0f && outlinePixels > 0.0f;
    // An outline of 2 units at size 48 is 2 bitmap pixels, which lowers the threshold from 128 to
    // 96, or about 0.376. At the 7 pixel cap it is 16 of 255, still above zero.
    const float outlineEdge = outline ? onEdge - outlinePixels * bw::Font::SdfValuePerPixel / 255.0f : onEdge;

    // Adds the whole text once in one colour; a lower edge makes the letters fatter.
    auto emit = [&](Vec2 offset, bw::Color color, float edge) {
        Vec4 linear = UiLinear(color);
        if (linear.a <= 0.0f) return;
        for (const PlacedGlyph& g : layout.Glyphs) {
            const GlyphAtlas::Slot* slot = ctx.Atlas.Find(*font, g.GlyphIndex);
            // One glyph without a slot, such as a space, is skipped while the rest are still
            // drawn.
            if (!slot) continue;
            UiRect box{rect.Min + offset + g.Box.Min, rect.Min + offset + g.Box.Max};
            ctx.Mesh.AddGlyph(ctx.Place.ToCanvas, box, ctx.Atlas.Uv(*slot), linear, edge);
        }
    };
    // The passes are added back to front, so the fill ends up on top. Shadow and outline alpha are
    // multiplied by the fill's, so they fade along with the text. The shadow uses the outline's
    // edge to match the full outlined shape; without an outline that edge equals onEdge.
    if (ShadowColor.a > 0.0f) emit(ShadowOffset, bw::Color(Vec3(ShadowColor), ShadowColor.a * fill.a), outlineEdge);
    if (outline) emit(Vec2(0.0f), bw::Color(Vec3(outlineColor), outlineColor.a * fill.a), outlineEdge);
    emit(Vec2(0.0f), fill, onEdge);
}

void Text::Register() {
    Registry::Global()
        .Component<Text>("Text")
        .Base("Graphic")
        .Field("Text", &Text::_text)
        .Field("Color", &Text::Color)
        .Field("RaycastTarget", &Text::RaycastTarget)
        .Field("Font", &Text::Font)
        .Field("FontSize", &Text::FontSize)
        .Field("AlignX", &Text::AlignX)
        .Field("AlignY", &Text::AlignY)
        .Field("Wrap", &Text::Wrap)
        .Field("LineSpacing", &Text::LineSpacing)
        .Field("AutoShrink", &Text::AutoShrink)
        .Field("OutlineColor", &Text::OutlineColor)
        .Field("OutlineWidth", &Text::OutlineWidth)
        .Field("ShadowColor", &Text::ShadowColor)
        .Field("ShadowOffset", &Text::ShadowOffset)
        .Field("Translate", &Text::Translate);
}

} // namespace bw
