// Camera ("Camera"): a perspective (or orthographic) view from its object's
// world placement, looking along the object's -Z. The active camera with the
// highest Depth renders the frame; it clears to ClearColor, or to a vertical
// gradient from ClearColor (bottom) to GradientTop (top) when GradientTop has
// alpha > 0. CullingMask names the layers it draws (empty: every layer). On a
// screen too narrow to show MinHorizontalFov across at FieldOfView, the vertical
// angle grows until it does, so a tall phone sees as much width as a common one.
#pragma once

#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace bw {

class Camera : public Component {
public:
    float FieldOfView = 60; // vertical, degrees
    float MinHorizontalFov =
        0;              // degrees; on narrow screens the vertical angle widens to keep this much across (0: off)
    float Near = 0.1f;  // metres
    float Far = 100.0f; // metres
    float OrthographicSize = 0;           // > 0: orthographic, half the view height in metres
    Color ClearColor{0, 0, 0, 1};         // sRGB
    Color GradientTop{0, 0, 0, 0};        // sRGB; alpha 0 = plain clear
    int Depth = 0;                        // priority: the highest active camera renders
    std::vector<std::string> CullingMask; // layer names; empty = every layer

    // Bit i set: layer i is drawn (resolved from CullingMask when created).
    uint32_t LayerMask() const { return _layerMask; }
    Mat4 ViewMatrix() const;
    // Projection for a viewport of this width / height.
    Mat4 ProjectionMatrix(float aspect) const;
    // Pixel position (bottom-left origin) and depth (metres in front) of a world point.
    Vec3 WorldToScreenPoint(Vec3 world, IVec2 screen) const;

    void OnCreate() override;
    void OnDestroy() override;

    static void Register();

private:
    uint32_t _layerMask = 0xffffffffu;
};

} // namespace bw
