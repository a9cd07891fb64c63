/*
 * Connects the frontend's components to the engine's data loading. Two readers turn JSON into a
 * cutoff frequency and a list of colour schemes, and report bad input through the load context.
 * The registration function then lists each component with the fields and methods that can be
 * reached by name. Registered strings and C++ members are tied together only here, so a member
 * missing from these lists is not registered by this function.
 */
#include "frontend/Frontend.h"

#include <string>

#include "content/ColorSchemeScriptable.h"
#include "frontend/CanvasHelper.h"
#include "frontend/MenuControls.h"
#include "frontend/MusicManager.h"
#include "frontend/PopupMenuScripts.h"
#include "frontend/SettingsPage.h"
#include "frontend/TransformHelper.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/MixerDef.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Canvas.h"

namespace bw {

void FieldTraits<bladewheel::CutoffHz>::Read(const Json& j, bladewheel::CutoffHz& v, LoadContext& ctx) {
    float hz = 0.0f;
    FieldTraits<float>::Read(j, hz, ctx);
    // Written as a negated range test so that NaN is refused too, since every comparison with NaN
    // is false. Both limits are themselves accepted. The message converts the limits to int, which
    // drops any fraction.
    if (!(hz >= MinCutoffHz && hz <= MaxCutoffHz))
        ctx.Fail(ErrorCode::InvalidValue, "expected a cutoff from " + std::to_string(int(MinCutoffHz)) + " to " +
                                              std::to_string(int(MaxCutoffHz)) + " Hz, found " + j.dump());
    v.Value = hz;
}

void FieldTraits<std::vector<std::shared_ptr<bladewheel::ColorSchemeScriptable>>>::Read(
    const Json& j, std::vector<std::shared_ptr<bladewheel::ColorSchemeScriptable>>& v, LoadContext& ctx) {
    using Scheme = std::shared_ptr<bladewheel::ColorSchemeScriptable>;
    ctx.ExpectArray(j);
    if (j.empty()) ctx.Fail(ErrorCode::InvalidValue, "expected at least one colour scheme");
    // Sizes the list up front and discards its old content, so element i of the JSON always lands
    // in slot i. Order and duplicates are kept.
    v.assign(j.size(), nullptr);
    for (size_t i = 0; i < j.size(); ++i) {
        // Lives for one pass of the loop, so both the null check and the element's own reader run
        // with index i noted in the context.
        LoadContext::Scope s(ctx, i);
        // Tested before the element's reader runs, so that a null entry is reported here as a
        // missing path.
        if (j[i].is_null()) ctx.Fail(ErrorCode::InvalidValue, "expected the path of a colour scheme, found null");
        FieldTraits<Scheme>::Read(j[i], v[i], ctx);
    }
}

} // namespace bw

namespace bladewheel {

// Each string is a separate name from the member beside it. Renaming a member breaks the build
// until the pointer is updated, but changing a string still compiles and silently changes the name
// that data has to use.
void RegisterFrontendTypes() {
    bw::Registry& r = bw::Registry::Global();
    r.Component<MenuControls>("MenuControls")
        .Field("MainMenuActive", &MenuControls::MainMenuActive)
        .Field("ColorSchemes", &MenuControls::ColorSchemes)
        .Field("HelpCanvas", &MenuControls::HelpCanvas)
        .Field("ClickFx", &MenuControls::ClickFx)
        .Method("WheelChangePressed", &MenuControls::WheelChangePressed)
        .Method("KnifeChangePressed", &MenuControls::KnifeChangePressed)
        .Method("TargetChangePressed", &MenuControls::TargetChangePressed)
        .Method("OpenScene", &MenuControls::OpenScene)
        .Method("PlayPressed", &MenuControls::PlayPressed)
        .Method("FreeRetryPressed", &MenuControls::FreeRetryPressed)
        .Method("QuitPressed", &MenuControls::QuitPressed)
        .Method("ShowLeaderBoardPressed", &MenuControls::ShowLeaderBoardPressed)
        .Method("ShareGif", &MenuControls::ShareGif)
        .Method("WatchPressed", &MenuControls::WatchPressed)
        .Method("HideHelpCanvas", &MenuControls::HideHelpCanvas)
        .Method("PlayClick", &MenuControls::PlayClick);
    // Some method names, such as PlayClick, also occur in MenuControls; each entry belongs to the
    // component whose chain it stands in.
    r.Component<PopupMenuScripts>("PopupMenuScripts")
        .Field("Mode", &PopupMenuScripts::Mode)
        .Field("SoundDisabled", &PopupMenuScripts::SoundDisabled)
        .Field("MusicDisabled", &PopupMenuScripts::MusicDisabled)
        .Field("ClickFx", &PopupMenuScripts::ClickFx)
        .Method("ToggleSound", &PopupMenuScripts::ToggleSound)
        .Method("ToggleMusic", &PopupMenuScripts::ToggleMusic)
        .Method("PlayClick", &PopupMenuScripts::PlayClick)
        .Method("CloseScene", &PopupMenuScripts::CloseScene)
        .Method("CleanUp", &PopupMenuScripts::CleanUp)
        .Method("SoundLevelPressed", &PopupMenuScripts::SoundLevelPressed)
        .Method("MusicLevelPressed", &PopupMenuScripts::MusicLevelPressed)
        .Method("SoundLevelCycle", &PopupMenuScripts::SoundLevelCycle)
        .Method("MusicLevelCycle", &PopupMenuScripts::MusicLevelCycle)
        .Method("OpenPage", &PopupMenuScripts::OpenPage);
    // Methods only: this component registers no field that data could set.
    r.Component<SettingsPage>("SettingsPage")
        .Method("MotionPressed", &SettingsPage::MotionPressed)
        .Method("ContrastPressed", &SettingsPage::ContrastPressed)
        .Method("ColoursPressed", &SettingsPage::ColoursPressed)
        .Method("TextSizePressed", &SettingsPage::TextSizePressed)
        .Method("OneSwitchPressed", &SettingsPage::OneSwitchPressed)
        .Method("LanguagePressed", &SettingsPage::LanguagePressed)
        .Method("ThrowKeyPressed", &SettingsPage::ThrowKeyPressed)
        .Method("BackKeyPressed", &SettingsPage::BackKeyPressed);
    // The two cutoff names differ in their capitals, "CutOff" and "Cutoff", just as the members
    // do; keep each as it is spelled.
    r.Component<MusicManager>("MusicManager")
        .Field("MenuCutOff", &MusicManager::MenuCutOff)
        .Field("GameOverCutoff", &MusicManager::GameOverCutoff)
        .Method("SetToMenu", &MusicManager::SetToMenu)
        .Method("SetToGame", &MusicManager::SetToGame)
        .Method("SetToGameOver", &MusicManager::SetToGameOver);
    // Fields only, as is CanvasHelper below: these two register no method to call by name.
    r.Component<TransformHelper>("TransformHelper")
        .Field("OffsetY", &TransformHelper::OffsetY)
        .Field("OffsetX", &TransformHelper::OffsetX);
    r.Component<CanvasHelper>("CanvasHelper").Field("Offset", &CanvasHelper::Offset);
}

} // namespace bladewheel
