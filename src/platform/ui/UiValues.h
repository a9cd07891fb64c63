// Checked field types of the UI components: numbers that data files must give
// within a range (a font size above zero, a radius not below zero). A value
// out of range fails the file with its place, like any other bad field.
#pragma once

#include "platform/core/CheckedValues.h"
#include "platform/core/Reflect.h"

namespace bw {

// Two floats, each above zero (reference sizes).
struct PositiveVec2 {
    Vec2 Value{1.0f};
    PositiveVec2(Vec2 v = Vec2(1.0f)) : Value(v) {}
    operator Vec2() const { return Value; }
};

template <>
struct FieldTraits<PositiveVec2> {
    static void Read(const Json& j, PositiveVec2& v, LoadContext& ctx) {
        Vec2 f{0.0f};
        FieldTraits<Vec2>::Read(j, f, ctx);
        if (!(f.x > 0.0f && f.y > 0.0f))
            ctx.Fail(ErrorCode::InvalidValue, "expected two numbers above 0, found " + j.dump());
        v.Value = f;
    }
    static void Remap(PositiveVec2&, const Remapper&) {}
};

// An offscreen render scale: offscreen pixels per screen pixel, above 0 and at
// most RenderScale::Max (a larger target only costs memory: the image is shown
// at the element's size).
struct RenderScale {
    static constexpr float Max = 2.0f;
    float Value = 1.0f;
    RenderScale(float v = 1.0f) : Value(v) {}
    operator float() const { return Value; }
};

template <>
struct FieldTraits<RenderScale> {
    static void Read(const Json& j, RenderScale& v, LoadContext& ctx) {
        float f = 0;
        FieldTraits<float>::Read(j, f, ctx);
        if (!(f > 0.0f && f <= RenderScale::Max))
            ctx.Fail(ErrorCode::InvalidValue,
                     "expected offscreen pixels per screen pixel above 0 and at most 2, found " + j.dump());
        v.Value = f;
    }
    static void Remap(RenderScale&, const Remapper&) {}
};

} // namespace bw
