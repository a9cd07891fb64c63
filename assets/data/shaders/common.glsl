// Shared by the fragment stages: output encoding and alpha handling.
uniform float uEncodeSrgb; // 1: the framebuffer stores what we write, so write sRGB
uniform float uOpaque;     // 1: opaque material, alpha is forced to 1

vec3 LinearToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

vec4 FinalColor(vec3 linearRgb, float alpha) {
    vec3 rgb = uEncodeSrgb > 0.5 ? LinearToSrgb(linearRgb) : linearRgb;
    return vec4(rgb, uOpaque > 0.5 ? 1.0 : alpha);
}
