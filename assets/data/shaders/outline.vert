// "outline": the mesh again, shifted on screen by uClipOffset (clip-space
// units per unit of w) and pushed back by uDepthBias, so that drawn a few
// times around an object it leaves a rim of flat colour around its silhouette.
#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 4) in mat4 aModel;

uniform mat4 uViewProj;
uniform vec2 uClipOffset;
uniform float uDepthBias;

void main() {
    vec4 clip = uViewProj * (aModel * vec4(aPosition, 1.0));
    clip.xy += uClipOffset * clip.w;
    clip.z += uDepthBias * clip.w;
    gl_Position = clip;
}
