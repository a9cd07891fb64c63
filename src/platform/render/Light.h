// Light ("Light"): the scene's directional light, shining along its object's
// -Z, plus the ambient light. The first active light found is used; with none,
// a soft default light from the upper front keeps the scene readable.
#pragma once

#include "platform/core/GameObject.h"

namespace bw {

class Light : public Component {
public:
    Color LightColor{1, 1, 1, 1};              // sRGB ("Color" in data)
    float Intensity = 1.0f;                    // multiplies the colour
    Color AmbientColor{0.35f, 0.35f, 0.4f, 1}; // sRGB, added everywhere

    // World direction the light travels (unit).
    Vec3 Direction() const;

    void OnCreate() override;
    void OnDestroy() override;

    static void Register();
};

} // namespace bw
