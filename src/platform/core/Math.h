// Vectors, quaternions and colours (glm), and the engine's Euler convention.
// Coordinates: right-handed, +Y up, the camera looks along -Z by default.
// Euler angles are in degrees and apply Z first, then X, then Y
// (rotation = Ry * Rx * Rz), the usual convention of game editors.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace bw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using IVec2 = glm::ivec2;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4; // RGBA, each 0 to 1, sRGB as artists pick them (the renderer linearises)

// Rotation from Euler angles in degrees (Z, then X, then Y).
Quat QuatFromEuler(Vec3 degrees);
// Euler angles in degrees, each in [0, 360), of a rotation (inverse of QuatFromEuler).
Vec3 EulerFromQuat(Quat q);

} // namespace bw
