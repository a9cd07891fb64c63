// "outline": flat _OutlineColor (the rim the outline vertex stage draws).
#version 330 core
#include "common.glsl"

uniform vec4 _OutlineColor;
out vec4 fragColor;

void main() { fragColor = FinalColor(_OutlineColor.rgb, 1.0); }
