// Shared by the fragment stages: output encoding and alpha handling.
// BW_ENCODE_SRGB is defined when the framebuffer stores what we write as it
// is (no sRGB visual), so the shader encodes sRGB itself.
uniform float uOpaque; // 1: opaque material, alpha is forced to 1

vec3 LinearToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

vec4 FinalColor(vec3 linearRgb, float alpha) {
#ifdef BW_ENCODE_SRGB
    vec3 rgb = LinearToSrgb(linearRgb);
#else
    vec3 rgb = linearRgb;
#endif
    return vec4(rgb, uOpaque > 0.5 ? 1.0 : alpha);
}
