// The camera's background: uBottom at the bottom of the screen to uTop at the top.
#version 330 core
#include "common.glsl"
uniform vec4 uBottom; // linear
uniform vec4 uTop;    // linear
in float vHeight;
out vec4 fragColor;

void main() {
    vec3 c = mix(uBottom.rgb, uTop.rgb, clamp(vHeight, 0.0, 1.0));
    fragColor = FinalColor(c, 1.0);
}
