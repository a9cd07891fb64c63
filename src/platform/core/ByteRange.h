// ByteRange: bounds checks for strided reads out of a byte buffer (mesh accessors,
// buffer views) with arithmetic that cannot wrap: counts, offsets and strides come
// from content files and may be anything up to 2^64 - 1.
#pragma once

#include <cstdint>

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

} // namespace bw
