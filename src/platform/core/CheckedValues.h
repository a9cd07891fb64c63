// Checked values: every value the engine takes from outside (content files,
// stored files, replays) that must lie in a range is checked through this one
// header, so the same rule is written once.
//   - Arithmetic that cannot wrap, and bounds for strided reads out of a byte
//     buffer (mesh accessors, buffer views): counts, offsets and strides come
//     from content files and may be anything up to 2^64 - 1.
//   - Narrowing of stored 64-bit integers to the 32 bits the game keeps.
//   - Field types that data files must give within a range (a size above zero,
//     a radius not below zero, a level from 0 to 1). A value out of range fails
//     the file with its place, like any other bad field. Each converts to and
//     from its plain value, so code reads and writes them like a float or a vector.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/Math.h"
#include "platform/core/Reflect.h"

namespace bw {

// a + b, or false when the sum does not fit in 64 bits.
constexpr bool CheckedAdd(uint64_t a, uint64_t b, uint64_t& sum) { return !__builtin_add_overflow(a, b, &sum); }
// a * b, or false when the product does not fit in 64 bits.
constexpr bool CheckedMul(uint64_t a, uint64_t b, uint64_t& product) { return !__builtin_mul_overflow(a, b, &product); }

// True when `count` elements of `elementSize` bytes, the first at byte `offset` and each
// `stride` bytes after the one before, lie wholly inside the first `size` bytes.
constexpr bool StridedFits(uint64_t size, uint64_t offset, uint64_t count, uint64_t stride, uint64_t elementSize) {
    if (offset > size) return false;
    if (count == 0) return true;
    uint64_t steps = 0, last = 0, end = 0;
    return CheckedMul(stride, count - 1, steps) && CheckedAdd(offset, steps, last) &&
           CheckedAdd(last, elementSize, end) && end <= size;
}

// True when [offset, offset + length) lies inside the first `size` bytes.
constexpr bool RangeFits(uint64_t size, uint64_t offset, uint64_t length) {
    uint64_t end = 0;
    return CheckedAdd(offset, length, end) && end <= size;
}

// Whether a stored 64-bit integer fits the 32 bits of the value it was written from.
constexpr bool FitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Whether a number, or every component of a vector, is finite and greater than zero.
inline bool IsPositive(float v) { return std::isfinite(v) && v > 0.0f; }
inline bool IsPositive(Vec2 v) { return IsPositive(v.x) && IsPositive(v.y); }
inline bool IsPositive(Vec3 v) { return IsPositive(v.x) && IsPositive(v.y) && IsPositive(v.z); }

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

// A level from 0 to 1 (a source's volume).
struct UnitFloat {
    float Value = 1.0f;
    UnitFloat(float value = 1.0f) : Value(value) {}
    operator float() const { return Value; }
};

// Two floats, each above zero (reference sizes).
struct PositiveVec2 {
    Vec2 Value{1.0f};
    PositiveVec2(Vec2 v = Vec2(1.0f)) : Value(v) {}
    operator Vec2() const { return Value; }
};

// A Vec3 whose three components must be greater than zero (metres).
struct PositiveVec3 {
    Vec3 Value{1.0f};
    PositiveVec3() = default;
    PositiveVec3(Vec3 v) : Value(v) {}
    operator Vec3() const { return Value; }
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
struct FieldTraits<PositiveFloat> {
    static void Read(const Json& j, PositiveFloat& v, LoadContext& ctx) {
        float f = 0;
        FieldTraits<float>::Read(j, f, ctx);
        if (!IsPositive(f)) ctx.Fail(ErrorCode::InvalidValue, "expected a number above 0, found " + j.dump());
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

template <>
struct FieldTraits<UnitFloat> {
    static void Read(const Json& j, UnitFloat& v, LoadContext& ctx) {
        float f = 0.0f;
        FieldTraits<float>::Read(j, f, ctx);
        if (f < 0.0f || f > 1.0f) ctx.Fail(ErrorCode::InvalidValue, "expected a level from 0 to 1, found " + j.dump());
        v.Value = f;
    }
    static void Remap(UnitFloat&, const Remapper&) {}
};

template <>
struct FieldTraits<PositiveVec2> {
    static void Read(const Json& j, PositiveVec2& v, LoadContext& ctx) {
        Vec2 f{0.0f};
        FieldTraits<Vec2>::Read(j, f, ctx);
        if (!IsPositive(f)) ctx.Fail(ErrorCode::InvalidValue, "expected two numbers above 0, found " + j.dump());
        v.Value = f;
    }
    static void Remap(PositiveVec2&, const Remapper&) {}
};

template <>
struct FieldTraits<PositiveVec3> {
    static void Read(const Json& j, PositiveVec3& v, LoadContext& ctx) {
        Vec3 f{0.0f};
        FieldTraits<Vec3>::Read(j, f, ctx);
        if (!IsPositive(f))
            ctx.Fail(ErrorCode::InvalidValue, "every component must be greater than 0, found " + j.dump());
        v.Value = f;
    }
    static void Remap(PositiveVec3&, const Remapper&) {}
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
