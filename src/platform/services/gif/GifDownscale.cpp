/*
 * Shrinks an image with a box filter applied to rows and then columns. GifClipSize picks a size no
 * larger than the source; GifDownscale gets each axis's weights from MakeTaps, blends the covered
 * source rows into one float row, then blends that row's columns into output pixels. Equal sizes
 * skip the filter and only copy colours, flipping rows if asked.
 */
#include "platform/services/gif/GifDownscale.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bw {
namespace {

// For each output index along one axis: the first source index it covers and the weights of
// the source pixels it covers, each the overlap of the source pixel with the output pixel's
// footprint divided by the footprint's length (so the weights add up to 1).
struct AxisTaps {
    std::vector<int> First;
    std::vector<int> Count;
    std::vector<int> Offset; // into Weights
    std::vector<float> Weights;
};

// Example for 5 pixels to 2: scale is 2.5, so output 0 spans 0 to 2.5 and takes pixels 0, 1, 2
// with weights 0.4, 0.4, 0.2; output 1 takes pixels 2, 3, 4 with 0.2, 0.4, 0.4. Pixel 2 is shared
// between both.
AxisTaps MakeTaps(int sourceLength, int length) {
    AxisTaps taps;
    taps.First.resize(length);
    taps.Count.resize(length);
    taps.Offset.resize(length);
    const double scale = double(sourceLength) / double(length);
    for (int i = 0; i < length; ++i) {
        const double begin = i * scale;
        const double end = std::min(double(sourceLength), (i + 1) * scale);
        const int first = std::min(sourceLength - 1, int(std::floor(begin)));
        // ceil(end) - 1 leaves out a pixel the footprint merely touches: an end of 2.0 gives last
        // = 1. The outer max keeps at least one tap.
        const int last = std::max(first, std::min(sourceLength - 1, int(std::ceil(end)) - 1));
        taps.First[i] = first;
        taps.Offset[i] = int(taps.Weights.size());
        double total = 0;
        for (int j = first; j <= last; ++j) {
            const double overlap = std::min(end, double(j + 1)) - std::max(begin, double(j));
            taps.Weights.push_back(float(std::max(0.0, overlap)));
            total += std::max(0.0, overlap);
        }
        for (int j = 0; j <= last - first; ++j) taps.Weights[taps.Offset[i] + j] /= float(total > 0 ? total : 1);
        taps.Count[i] = last - first + 1;
    }
    return taps;
}

} // namespace

GifSize GifClipSize(int sourceWidth, int sourceHeight, int clipWidth) {
    assert(sourceWidth > 0 && sourceHeight > 0 && clipWidth > 0 && "GifClipSize: sizes must be positive");
    const int width = std::min(sourceWidth, clipWidth);
    // 1920x1080 at clip width 270 gives 151.875, so 152 rows. A very flat source could round to 0,
    // hence the minimum of 1.
    const int height = std::max(1, int(std::lround(double(sourceHeight) * width / sourceWidth)));
    return {width, height};
}

void GifDownscale(const uint8_t* src, int sourceWidth, int sourceHeight, bool bottomUp, uint8_t* dst, int width,
                  int height) {
    assert(width > 0 && height > 0 && width <= sourceWidth && height <= sourceHeight &&
           "GifDownscale only shrinks: compute the size with GifClipSize");
    const size_t stride = size_t(sourceWidth) * 4;
    if (width == sourceWidth && height == sourceHeight) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* line = src + stride * size_t(bottomUp ? height - 1 - y : y);
            uint8_t* out = dst + stride * size_t(y);
            for (int x = 0; x < width * 4; x += 4) {
                out[x] = line[x], out[x + 1] = line[x + 1], out[x + 2] = line[x + 2], out[x + 3] = 255;
            }
        }
        return;
    }
    const AxisTaps columns = MakeTaps(sourceWidth, width);
    const AxisTaps rows = MakeTaps(sourceHeight, height);
    // One source-wide row of RGB sums is reused for every output row, so it must be zeroed each
    // time.
    std::vector<float> rowSum(size_t(sourceWidth) * 3);

    for (int y = 0; y < height; ++y) {
        std::fill(rowSum.begin(), rowSum.end(), 0.0f);
        for (int k = 0; k < rows.Count[y]; ++k) {
            const int sy = rows.First[y] + k;
            const float w = rows.Weights[rows.Offset[y] + k];
            // Taps count rows from the top; the flip happens only here, so the weights are the
            // same for both row orders.
            const uint8_t* line = src + stride * size_t(bottomUp ? sourceHeight - 1 - sy : sy);
            float* sum = rowSum.data();
            for (int x = 0; x < sourceWidth; ++x, line += 4, sum += 3) {
                sum[0] += w * line[0];
                sum[1] += w * line[1];
                sum[2] += w * line[2];
            }
        }
        uint8_t* out = dst + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            float r = 0, g = 0, b = 0;
            const float* sum = rowSum.data() + size_t(columns.First[x]) * 3;
            const float* w = columns.Weights.data() + columns.Offset[x];
            for (int k = 0; k < columns.Count[x]; ++k, sum += 3) {
                r += w[k] * sum[0];
                g += w[k] * sum[1];
                b += w[k] * sum[2];
            }
            // The cast truncates, so adding 0.5 rounds to nearest: 99.6 becomes 100.1 and is
            // stored as 100. The cap holds full white, 255.5 after the addition, at 255.
            out[0] = uint8_t(std::min(255.0f, r + 0.5f));
            out[1] = uint8_t(std::min(255.0f, g + 0.5f));
            out[2] = uint8_t(std::min(255.0f, b + 0.5f));
            out[3] = 255;
        }
    }
}

} // namespace bw
