// Checked number fields shared by the engine's components: values that data
// files must give within a range (a size above zero, a radius not below zero).
// A value out of range fails the file with its place, like any other bad field.
#pragma once

#include "platform/core/Reflect.h"

namespace bw {

// A float above zero (sizes, masses, scales).
struct PositiveFloat {
    float Value = 1.0f;
    PositiveFloat(float v = 1.0f) : Value(v) {}
    operator float() const { return Value; }
};

// A float of zero or more (radii, widths, padding).
struct NonNegativeFloat {
    float Value = 0.0f;
    NonNegativeFloat(float v = 0.0f) : Value(v) {}
    operator float() const { return Value; }
};

template <>
struct FieldTraits<PositiveFloat> {
    static void Read(const Json& j, PositiveFloat& v, LoadContext& ctx) {
        float f = 0;
        FieldTraits<float>::Read(j, f, ctx);
        if (!(f > 0.0f)) ctx.Fail(ErrorCode::InvalidValue, "expected a number above 0, found " + j.dump());
        v.Value = f;
    }
    static void Remap(PositiveFloat&, const Remapper&) {}
};

template <>
struct FieldTraits<NonNegativeFloat> {
    static void Read(const Json& j, NonNegativeFloat& v, LoadContext& ctx) {
        float f = 0;
        FieldTraits<float>::Read(j, f, ctx);
        if (f < 0.0f) ctx.Fail(ErrorCode::InvalidValue, "expected a number of 0 or more, found " + j.dump());
        v.Value = f;
    }
    static void Remap(NonNegativeFloat&, const Remapper&) {}
};

} // namespace bw
