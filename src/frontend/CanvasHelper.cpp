/*
 * Measures the screen once at creation and, if it is tall, raises the element's lower-left anchor.
 */
#include "frontend/CanvasHelper.h"

#include "frontend/ScreenRatio.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"

namespace bladewheel {

void CanvasHelper::OnCreate() {
    _rect = GetGameObject()->GetComponent<bw::RectTransform>();
    // Stored before the early return, so MeasuredRatio also works on screens that are not tall.
    _screenRatio = ScreenRatio(bw::Engine::Get().ScreenSize());
    if (!IsTallRatio(_screenRatio)) return;
    bw::RectTransform* rect = _rect.Get();
    if (!rect) {
        bw::Log::Warning("CanvasHelper on \"" + Name() + "\": the object has no RectTransform; nothing moved");
        return;
    }
    // With Offset 0.9, an anchor of (0.2, 0.5) becomes (0.2, 0.9).
    bw::Vec2 anchor = rect->AnchorMin();
    rect->SetAnchorMin({anchor.x, Offset});
}

} // namespace bladewheel
