#include "platform/audio/Resampler.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

constexpr int ZeroCrossings = 32;    // half-length of the prototype, in its zero crossings
constexpr int TableResolution = 512; // table entries per zero crossing
constexpr double KaiserBeta = 9.0;
constexpr double Rolloff = 0.95; // passband edge as a fraction of the lower Nyquist
constexpr double Pi = 3.14159265358979323846;

double BesselI0(double x) {
    double sum = 1.0, term = 1.0, half = x / 2.0;
    for (int k = 1; k < 50; ++k) {
        term *= (half / k) * (half / k);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// The prototype sinc(u) * kaiser(u / ZeroCrossings) for u in [0, ZeroCrossings].
const std::vector<double>& PrototypeTable() {
    static const std::vector<double> table = [] {
        std::vector<double> t(size_t(ZeroCrossings * TableResolution + 2), 0.0);
        const double norm = BesselI0(KaiserBeta);
        for (size_t i = 0; i <= size_t(ZeroCrossings * TableResolution); ++i) {
            double u = double(i) / TableResolution;
            double sinc = u == 0.0 ? 1.0 : std::sin(Pi * u) / (Pi * u);
            double r = u / ZeroCrossings;
            double window = BesselI0(KaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
            t[i] = sinc * window;
        }
        return t;
    }();
    return table;
}

double Prototype(const std::vector<double>& table, double u) {
    u = std::fabs(u) * TableResolution;
    size_t i = size_t(u);
    if (i >= size_t(ZeroCrossings * TableResolution)) return 0.0;
    double f = u - double(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

} // namespace

int64_t ResampledLength(int64_t inFrames, int inRate, int outRate) {
    return (inFrames * int64_t(outRate) + int64_t(inRate) / 2) / int64_t(inRate);
}

namespace {

// Normalised kernel weights around an output position whose fractional input
// position is frac (0 <= frac < 1); returns the offset of the first tap from the
// integer input position. The weights sum to 1, so a constant stays constant.
int64_t KernelWeights(double frac, double twoFc, double halfWidth, std::vector<float>& w) {
    const std::vector<double>& table = PrototypeTable();
    const int64_t first = int64_t(std::ceil(frac - halfWidth));
    double sum = 0.0;
    for (size_t n = 0; n < w.size(); ++n) {
        double x = double(first + int64_t(n)) - frac;
        double v = std::fabs(x) <= halfWidth ? Prototype(table, x * twoFc) : 0.0;
        w[n] = float(v);
        sum += v;
    }
    const double norm = sum != 0.0 ? 1.0 / sum : 0.0;
    for (float& x : w) x = float(double(x) * norm);
    return first;
}

int64_t Gcd(int64_t a, int64_t b) {
    while (b != 0) {
        int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

void Accumulate(const float* in, int64_t inFrames, int64_t first, const float* w, size_t taps, float* out) {
    const int64_t lo = std::max<int64_t>(first, 0);
    const int64_t hi = std::min<int64_t>(first + int64_t(taps) - 1, inFrames - 1);
    float left = 0.0f, right = 0.0f;
    const float* src = in + 2 * lo;
    const float* wi = w + (lo - first);
    for (int64_t i = 0, n = hi - lo + 1; i < n; ++i) {
        left += wi[i] * src[2 * i];
        right += wi[i] * src[2 * i + 1];
    }
    out[0] = left;
    out[1] = right;
}

} // namespace

std::vector<float> ResampleStereo(const float* in, int64_t inFrames, int inRate, int outRate) {
    if (inRate == outRate) return std::vector<float>(in, in + 2 * inFrames);
    const int64_t outFrames = ResampledLength(inFrames, inRate, outRate);
    std::vector<float> out(size_t(2 * outFrames), 0.0f);

    // Kernel in input samples: h(x) = 2 fc * proto(2 fc x), fc in cycles per input sample.
    const double scale = std::min(1.0, double(outRate) / double(inRate));
    const double twoFc = scale * Rolloff;
    const double halfWidth = ZeroCrossings / twoFc;
    const size_t taps = size_t(std::ceil(2.0 * halfWidth)) + 1;

    // Output frame j sits at input position j * m / l; with a small l the
    // fractional positions repeat every l frames, so their weights are made once.
    const int64_t g = Gcd(inRate, outRate);
    const int64_t l = outRate / g, m = inRate / g;
    if (l <= 4096) {
        std::vector<float> bank(size_t(l) * taps);
        std::vector<int64_t> offsets(static_cast<size_t>(l));
        std::vector<float> w(taps);
        for (int64_t p = 0; p < l; ++p) {
            offsets[size_t(p)] = KernelWeights(double(p) / double(l), twoFc, halfWidth, w);
            std::copy(w.begin(), w.end(), bank.begin() + long(size_t(p) * taps));
        }
        for (int64_t j = 0; j < outFrames; ++j) {
            const int64_t pos = j * m;
            const int64_t base = pos / l, phase = pos % l;
            Accumulate(in, inFrames, base + offsets[size_t(phase)], &bank[size_t(phase) * taps], taps,
                       &out[size_t(2 * j)]);
        }
        return out;
    }
    std::vector<float> w(taps);
    const double step = double(inRate) / double(outRate);
    for (int64_t j = 0; j < outFrames; ++j) {
        const double t = double(j) * step;
        const double base = std::floor(t);
        const int64_t first = int64_t(base) + KernelWeights(t - base, twoFc, halfWidth, w);
        Accumulate(in, inFrames, first, w.data(), taps, &out[size_t(2 * j)]);
    }
    return out;
}

} // namespace bw
