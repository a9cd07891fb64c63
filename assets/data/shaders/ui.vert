// UI: canvas-unit positions mapped to clip space by uTransform (a screen
// canvas's pixel projection, or a world canvas's view-projection).
#version 330 core

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec4 inColor;
layout(location = 3) in vec2 inLocal;
layout(location = 4) in vec4 inShape;

uniform mat4 uTransform;

out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec4 vShape;

void main() {
    gl_Position = uTransform * vec4(inPosition, 0.0, 1.0);
    vUv = inUv;
    vColor = inColor;
    vLocal = inLocal;
    vShape = inShape;
}
