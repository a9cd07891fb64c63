// "lit": vertex colour x _Color x _MainTex, lit by the scene light.
#version 330 core
#include "common.glsl"
#include "lighting.glsl"

uniform vec4 _Color;
uniform sampler2D _MainTex;

in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

void main() {
    vec4 base = vColor * _Color * texture(_MainTex, vUv);
    fragColor = FinalColor(Shade(base.rgb, vNormal, vWorldPos), base.a);
}
