/*
 * Connects the UI to an engine: the component types register globally, while the font loader and
 * the UiSystem belong to the engine passed in.
 */
#include "platform/ui/Ui.h"

#include "platform/core/Engine.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiModelEntry.h"
#include "platform/ui/UiModelView.h"

namespace bw {

void RegisterUiTypes() {
    Canvas::Register();
    RectTransform::Register();
    Image::Register();
    RawImage::Register();
    Text::Register();
    Slider::Register();
    Button::Register();
    UiModelView::Register();
    UiModelEntry::Register();
}

void RegisterUiLoaders(Assets& assets) { RegisterFontLoader(assets); }

UiSystem& InstallUi(Engine& engine, UiDef def) {
    RegisterUiLoaders(engine.GetAssets());
    // A repeated call returns the system already there and ignores its def, so the first call's
    // settings stay in force.
    if (UiSystem* existing = engine.GetSystem<UiSystem>()) return *existing;
    // The RenderSystem is looked up once, here; one added later is not handed to this system.
    return engine.AddSystem(std::make_unique<UiSystem>(engine.GetSystem<RenderSystem>(), std::move(def)));
}

} // namespace bw
