// "wheel": three colours mixed by the red, green and blue weights of the
// pattern texture _Pattern (data, sampled as stored), times the vertex colour,
// lit like "lit". The menu writes _ColorR, _ColorG and _ColorB; _Darken (0..1)
// dims the wheel behind the knives in high contrast.
#version 330 core
#include "common.glsl"
#include "lighting.glsl"

uniform vec4 _ColorR;
uniform vec4 _ColorG;
uniform vec4 _ColorB;
uniform sampler2D _Pattern;
uniform float _Darken;

in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

void main() {
    vec3 w = texture(_Pattern, vUv).rgb;
    vec4 mixed = _ColorR * w.r + _ColorG * w.g + _ColorB * w.b;
    vec4 base = vColor * vec4(mixed.rgb * (1.0 - clamp(_Darken, 0.0, 1.0)), 1.0);
    fragColor = FinalColor(Shade(base.rgb, vNormal, vWorldPos), base.a);
}
