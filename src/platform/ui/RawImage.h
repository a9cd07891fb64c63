// RawImage ("RawImage"): shows a texture made at run time (the colour texture
// of an offscreen RenderTarget) in its RectTransform. Code sets the source;
// without one (or headless) nothing is drawn but the element still lays out
// and catches taps.
#pragma once

#include <memory>

#include "platform/ui/Graphic.h"

namespace bw {

class RenderTarget;

class RawImage : public Graphic {
public:
    Vec4 UvRect{0.0f, 0.0f, 1.0f, 1.0f}; // texture part shown: x, y, width, height (0..1, y up)

    // Shows the colour texture of target (shared; null shows nothing).
    void SetTarget(std::shared_ptr<RenderTarget> target) { _target = std::move(target); }
    const std::shared_ptr<RenderTarget>& Target() const { return _target; }

    void Append(UiDrawContext& ctx) override;
    static void Register();

private:
    std::shared_ptr<RenderTarget> _target;
};

} // namespace bw
