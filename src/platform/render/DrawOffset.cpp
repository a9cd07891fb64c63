/*
 * Enlists the component with the RenderSystem from creation to destruction and resolves its target
 * in OnStart, where a failed lookup is only logged.
 */
#include "platform/render/DrawOffset.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflect.h"
#include "platform/render/RenderSystem.h"

namespace bw {

void DrawOffset::Register() {
    Registry::Global().Component<DrawOffset>("DrawOffset").Field("Target", &DrawOffset::Target);
}

void DrawOffset::OnCreate() {
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Enlist(this);
}

void DrawOffset::OnStart() {
    // Looked up this once; changing Target later does not pick another object.
    _target = Engine::Get().Find(Target);
    if (!_target) Log::Warning("DrawOffset: no active object named \"" + Target + "\" to draw shifted");
}

void DrawOffset::OnDestroy() {
    if (auto* rs = Engine::Get().GetSystem<RenderSystem>()) rs->Delist(this);
}

} // namespace bw
