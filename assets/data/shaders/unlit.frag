// "unlit": vertex colour x _Color x _MainTex, no lighting (backgrounds, effects).
#version 330 core
#include "common.glsl"

uniform vec4 _Color;
uniform sampler2D _MainTex;

in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;

void main() {
    vec4 c = vColor * _Color * texture(_MainTex, vUv);
    fragColor = FinalColor(c.rgb, c.a);
}
