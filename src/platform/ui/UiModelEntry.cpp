/*
 * Makes the entry's render target on demand, ends the entry with its shown object, and registers
 * its framing fields.
 */
#include "platform/ui/UiModelEntry.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/render/RenderTarget.h"

namespace bw {

RenderTarget& UiModelEntry::Output() {
    if (!_output) _output = std::make_shared<RenderTarget>();
    return *_output;
}

void UiModelEntry::OnUpdate() {
    // Checked on each update, so an entry updated before its Target is set destroys its own object
    // too.
    if (!Target) Engine::Get().Destroy(GetGameObject());
}

void UiModelEntry::Register() {
    Registry::Global()
        .Component<UiModelEntry>("UiModelEntry")
        .Field("Target", &UiModelEntry::Target)
        .Field("CameraPosition", &UiModelEntry::CameraPosition)
        .Field("FieldOfView", &UiModelEntry::FieldOfView)
        .Field("Near", &UiModelEntry::Near)
        .Field("Far", &UiModelEntry::Far);
}

} // namespace bw
