// UI: one shader for every quad, told apart by vShape.w:
//   -2  solid rounded rectangle (vShape.xyz: half width, half height, radius)
//   -1  textured rounded rectangle
//  0..1 distance-field glyph, the value being the edge threshold
// Edges are anti-aliased over one pixel with screen-space derivatives, so
// scaled, rotated and world-space elements stay smooth. Colours are linear;
// uEncodeSrgb encodes them when the framebuffer does not.
#version 330 core

in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec4 vShape;

uniform sampler2D uTexture;
uniform bool uEncodeSrgb;

out vec4 fragColor;

float RoundedBox(vec2 p, vec2 halfSize, float radius) {
    vec2 q = abs(p) - halfSize + vec2(radius);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

vec3 EncodeSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}

void main() {
    vec4 color = vColor;
    if (vShape.w >= 0.0) {
        float d = texture(uTexture, vUv).r;
        float w = max(fwidth(d) * 0.7, 1e-4);
        color.a *= smoothstep(vShape.w - w, vShape.w + w, d);
    } else {
        if (vShape.w > -1.5) color *= texture(uTexture, vUv);
        float dist = RoundedBox(vLocal, vShape.xy, vShape.z);
        float aa = max(fwidth(dist), 1e-4);
        color.a *= clamp(0.5 - dist / aa, 0.0, 1.0);
    }
    if (color.a <= 0.0) discard;
    fragColor = vec4(uEncodeSrgb ? EncodeSrgb(color.rgb) : color.rgb, color.a);
}
