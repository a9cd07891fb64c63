#include "platform/ui/UiDraw.h"

#include "platform/render/ColorSpace.h"

namespace bw {

Vec4 UiLinear(Color srgb) { return SrgbToLinear(glm::clamp(srgb, Vec4(0.0f), Vec4(1.0f))); }

} // namespace bw
