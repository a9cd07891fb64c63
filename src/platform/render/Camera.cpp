/*
 * Turns the camera's settings and its object's placement into view and projection matrices, and
 * projects world points to pixels with the same two matrices. OnCreate resolves the layer names to
 * a bit mask before it enlists with the RenderSystem.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/RenderSystem.h"

namespace bw {

void Camera::Register() {
    Registry::Global()
        .Component<Camera>("Camera")
        .Field("FieldOfView", &Camera::FieldOfView)
        .Field("MinHorizontalFov", &Camera::MinHorizontalFov)
        .Field("Near", &Camera::Near)
        .Field("Far", &Camera::Far)
        .Field("OrthographicSize", &Camera::OrthographicSize)
        .Field("ClearColor", &Camera::ClearColor)
        .Field("GradientTop", &Camera::GradientTop)
        .Field("Depth", &Camera::Depth)
        .Field("CullingMask", &Camera::CullingMask);
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    // Scale is left out, so a scaled parent does not stretch the view.
    Mat4 world = glm::translate(Mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
    return glm::inverse(world);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    float nearZ = std::max(Near, 0.001f);
    float farZ = std::max(Far, nearZ + 0.01f);
    aspect = std::max(aspect, 1e-4f);
    if (OrthographicSize > 0) {
        float h = OrthographicSize;
        return glm::ortho(-h * aspect, h * aspect, -h, h, nearZ, farZ);
    }
    float fov = glm::clamp(FieldOfView, 1.0f, 179.0f);
    if (MinHorizontalFov > 0) {
        const float across = glm::radians(glm::clamp(MinHorizontalFov, 1.0f, 179.0f));
        // Half angles relate through tan(vertical / 2) = tan(horizontal / 2) / aspect. To keep 60
        // degrees across at aspect 0.5: 0.577 / 0.5 = 1.155, so the vertical angle must be about
        // 98 degrees and replaces a FieldOfView of 60.
        const float needed = glm::degrees(2.0f * std::atan(std::tan(across * 0.5f) / aspect));
        fov = glm::clamp(std::max(fov, needed), 1.0f, 179.0f);
    }
    return glm::perspective(glm::radians(fov), aspect, nearZ, farZ);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, IVec2 screen) const {
    float aspect = screen.y > 0 ? float(screen.x) / float(screen.y) : 1.0f;
    Vec4 view = ViewMatrix() * Vec4(world, 1);
    Vec4 clip = ProjectionMatrix(aspect) * view;
    // A point in the camera's own plane has w near 0; it maps to the screen centre instead of
    // dividing by zero.
    Vec2 ndc = std::fabs(clip.w) > 1e-6f ? Vec2(clip) / clip.w : Vec2(0.0f);
    return {(ndc.x * 0.5f + 0.5f) * float(screen.x), (ndc.y * 0.5f + 0.5f) * float(screen.y), -view.z};
}

void Camera::OnCreate() {
    Engine& engine = Engine::Get();
    _layerMask = 0xffffffffu;
    if (!CullingMask.empty()) {
        // A non-empty list starts from no layers, so one with only unknown names draws nothing.
        // Layers 0 and 3 give the mask 9. Later edits to CullingMask do not reach _layerMask.
        _layerMask = 0;
        for (const std::string& name : CullingMask) {
            int i = engine.LayerIndex(name);
            if (i < 0 || i >= 32) {
                Log::Warning("camera " + Name() + ": unknown layer \"" + name + "\" in its culling mask");
                continue;
            }
            _layerMask |= 1u << unsigned(i);
        }
    }
    if (auto* rs = engine.GetSystem<RenderSystem>()) rs->Enlist(this);
}

void Camera::OnDestroy() {
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Delist(this);
}

} // namespace bw
