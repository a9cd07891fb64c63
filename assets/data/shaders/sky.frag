// The camera's background: uBottom at the bottom of the screen to uTop at the top.
#version 330 core
uniform vec4 uBottom; // linear
uniform vec4 uTop;    // linear
uniform float uEncodeSrgb;
in float vHeight;
out vec4 fragColor;

vec3 LinearToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

void main() {
    vec3 c = mix(uBottom.rgb, uTop.rgb, clamp(vHeight, 0.0, 1.0));
    fragColor = vec4(uEncodeSrgb > 0.5 ? LinearToSrgb(c) : c, 1.0);
}
