// Colour math for the accessibility tests: sRGB to linear light and CIELAB,
// the colour-vision deficiency simulation of Machado, Oliveira and Fernandes
// (2009, full severity, on linear RGB), and WCAG's contrast ratio.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace bw::testing {

using Rgb = std::array<double, 3>; // 0..1

enum class Deficiency { Protanopia, Deuteranopia, Tritanopia };
inline constexpr Deficiency AllDeficiencies[] = {Deficiency::Protanopia, Deficiency::Deuteranopia,
                                                 Deficiency::Tritanopia};
inline const char* Name(Deficiency d) {
    return d == Deficiency::Protanopia ? "protanopia" : d == Deficiency::Deuteranopia ? "deuteranopia" : "tritanopia";
}

inline double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
inline Rgb ToLinear(Rgb s) { return {ToLinear(s[0]), ToLinear(s[1]), ToLinear(s[2])}; }

// Linear RGB as a viewer with the deficiency sees it.
inline Rgb Simulate(Rgb linear, Deficiency d) {
    static constexpr double m[3][3][3] = {
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};
    const auto& k = m[int(d)];
    Rgb out{};
    for (int i = 0; i < 3; ++i)
        out[size_t(i)] = std::clamp(k[i][0] * linear[0] + k[i][1] * linear[1] + k[i][2] * linear[2], 0.0, 1.0);
    return out;
}

// CIELAB (D65) of linear RGB.
inline Rgb Lab(Rgb l) {
    const double x = (0.4124 * l[0] + 0.3576 * l[1] + 0.1805 * l[2]) / 0.95047;
    const double y = 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
    const double z = (0.0193 * l[0] + 0.1192 * l[1] + 0.9505 * l[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// CIE76 colour difference of two linear RGB colours.
inline double DeltaE(Rgb a, Rgb b) {
    const Rgb p = Lab(a), q = Lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// WCAG relative luminance and contrast ratio of two sRGB colours.
inline double Luminance(Rgb srgb) {
    const Rgb l = ToLinear(srgb);
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}
inline double ContrastRatio(Rgb a, Rgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How far apart colours must stay under every deficiency to count as safe (CIE76).
inline constexpr double SafeSeparation = 30.0;

} // namespace bw::testing
