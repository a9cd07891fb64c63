/*
 * Works out how many screen pixels one canvas unit covers and which rectangle the canvas then
 * spans. Screen canvases derive both from the window size; world canvases ignore the window and
 * use ReferenceSize centred on the origin, with WorldMatrix placing it in the scene. The static
 * defaults share the same helpers, so they match a canvas with default settings.
 */
#include "platform/ui/Canvas.h"

#include <array>

#include "platform/core/Engine.h"

namespace bw {

std::span<const EnumName<CanvasRenderMode>> EnumNames(CanvasRenderMode) {
    // Static storage keeps the names alive behind the returned span.
    static constexpr std::array<EnumName<CanvasRenderMode>, 2> names{
        {{"Screen", CanvasRenderMode::Screen}, {"World", CanvasRenderMode::World}}};
    return names;
}

std::span<const EnumName<CanvasScaleMode>> EnumNames(CanvasScaleMode) {
    static constexpr std::array<EnumName<CanvasScaleMode>, 3> names{{{"Expand", CanvasScaleMode::Expand},
                                                                     {"MatchWidth", CanvasScaleMode::MatchWidth},
                                                                     {"MatchHeight", CanvasScaleMode::MatchHeight}}};
    return names;
}

namespace {

// With reference 1080 x 1920 and a 2160 x 1920 window, sx is 2 and sy is 1: Expand and MatchHeight
// give 1, MatchWidth gives 2. Sizes below 1 count as 1, which keeps the scale above zero for
// ScreenRect's division.
float ScreenScale(Vec2 ref, CanvasScaleMode mode, IVec2 screen) {
    float sx = float(std::max(screen.x, 1)) / ref.x;
    float sy = float(std::max(screen.y, 1)) / ref.y;
    switch (mode) {
    case CanvasScaleMode::MatchWidth: return sx;
    case CanvasScaleMode::MatchHeight: return sy;
    case CanvasScaleMode::Expand: break;
    }
    return std::min(sx, sy);
}

// At scale 2 the same 2160 x 1920 window is 1080 x 960 units.
UiRect ScreenRect(float scale, IVec2 screen) {
    return UiRect{Vec2(0.0f), Vec2(float(std::max(screen.x, 1)), float(std::max(screen.y, 1))) / scale};
}

const Vec2 DefaultReference{1080.0f, 1920.0f};

} // namespace

float Canvas::ScaleFor(IVec2 screen) const {
    if (RenderMode == CanvasRenderMode::World) return 1.0f;
    return ScreenScale(ReferenceSize, ScaleMode, screen);
}

float Canvas::DefaultScaleFor(IVec2 screen) { return ScreenScale(DefaultReference, CanvasScaleMode::Expand, screen); }

UiRect Canvas::DefaultRectFor(IVec2 screen) { return ScreenRect(DefaultScaleFor(screen), screen); }

UiRect Canvas::RectFor(IVec2 screen) const {
    if (RenderMode == CanvasRenderMode::World) {
        Vec2 half = Vec2(ReferenceSize) * 0.5f;
        return UiRect{-half, half};
    }
    return ScreenRect(ScaleFor(screen), screen);
}

float Canvas::Scale() const { return ScaleFor(Engine::Get().ScreenSize()); }

UiRect Canvas::Rect() const { return RectFor(Engine::Get().ScreenSize()); }

// The unit scale applies before the object's transform: at 100 units per metre, 1080 units become
// 10.8, then the object's own scale acts.
Mat4 Canvas::WorldMatrix() const { return glm::scale(GetTransform().WorldMatrix(), Vec3(1.0f / float(UnitsPerMeter))); }

void Canvas::Register() {
    Registry::Global()
        .Component<Canvas>("Canvas")
        .Field("RenderMode", &Canvas::RenderMode)
        .Field("SortOrder", &Canvas::SortOrder)
        .Field("ReferenceSize", &Canvas::ReferenceSize)
        .Field("ScaleMode", &Canvas::ScaleMode)
        .Field("UnitsPerMeter", &Canvas::UnitsPerMeter);
}

} // namespace bw
