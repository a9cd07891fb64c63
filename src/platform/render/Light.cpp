/*
 * Maps the light's data fields to its members and keeps it enlisted with the RenderSystem from
 * OnCreate to OnDestroy; with no such system, both do nothing.
 */
#include "platform/render/Light.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/RenderSystem.h"

namespace bw {

void Light::Register() {
    Registry::Global()
        .Component<Light>("Light")
        .Field("Color", &Light::LightColor)
        .Field("Intensity", &Light::Intensity)
        .Field("AmbientColor", &Light::AmbientColor);
}

// Normalised again so rounding in the rotation cannot change the length.
Vec3 Light::Direction() const { return glm::normalize(GetTransform().Rotation() * Vec3(0, 0, -1)); }

void Light::OnCreate() {
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Enlist(this);
}

void Light::OnDestroy() {
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Delist(this);
}

} // namespace bw
