/*
 * Passes start-up registration on to the tween component's own Register.
 */
#include "platform/core/CoreTypes.h"

#include "platform/tween/TweenComponent.h"

namespace bw {

void RegisterCoreTypes() { TweenComponent::Register(); }

} // namespace bw
