/*
 * Measures the screen ratio at creation and, on tall screens only, shifts the object's world
 * position once, leaving z alone.
 */
#include "frontend/TransformHelper.h"

#include "frontend/ScreenRatio.h"
#include "platform/core/Engine.h"

namespace bladewheel {

void TransformHelper::OnCreate() {
    _rect = &GetTransform();
    _screenRatio = ScreenRatio(bw::Engine::Get().ScreenSize());
    if (!IsTallRatio(_screenRatio)) return;
    bw::Vec3 p = _rect->Position();
    _rect->SetPosition({p.x + OffsetX, p.y + OffsetY, p.z});
}

} // namespace bladewheel
