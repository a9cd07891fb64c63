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
        if (!(f.x > 0.0f && f.y > 0.0f)) ctx.Fail(ErrorCode::InvalidValue, "expected two numbers above 0, found " + j.dump());
        v.Value = f;
    }
    static void Remap(PositiveVec2&, const Remapper&) {}
};

} // namespace bw
