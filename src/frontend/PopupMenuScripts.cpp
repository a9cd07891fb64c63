#include "frontend/PopupMenuScripts.h"

#include <algorithm>

#include "frontend/MixerLevels.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiModelView.h"
#include "storage/StoredSettings.h"

namespace bladewheel {
namespace {

bw::Engine& E() { return bw::Engine::Get(); }

constexpr std::string_view Who = "popup";

// The active object of this name in the loaded scenes; null with a warning when there is none.
bw::GameObject* FindMarker(const char* name) {
    bw::GameObject* o = E().Find(name);
    if (!o) bw::Log::Warning(std::string(Who) + ": no active object \"" + name + "\" in the popup");
    return o;
}

// The object of this name in the popup's own scene, shown or hidden; null with
// a warning when there is none. The notice text may be authored hidden: the
// popup is what shows it.
bw::GameObject* FindInScene(const bw::GameObject& popup, const char* name) {
    bw::GameObject* found = nullptr;
    E().ForEachObject(
        [&](bw::GameObject& o) {
            if (!found && o.Name == name && o.GetScene() == popup.GetScene()) found = &o;
        },
        false);
    if (!found) bw::Log::Warning(std::string(Who) + ": no object \"" + name + "\" in the popup");
    return found;
}

} // namespace

void PopupMenuScripts::OnStart() {
    _audio = GetGameObject()->GetComponent<bw::AudioSource>();
    if (Mode == SettingsMode) {
        SoundDisabled = FindMarker("SoundDisabled");
        if (bw::GameObject* m = SoundDisabled.Get()) m->SetActive(!StoredSettings::SoundOn());
        MusicDisabled = FindMarker("MusicDisabled");
        if (bw::GameObject* m = MusicDisabled.Get()) m->SetActive(!StoredSettings::MusicOn());
        // Optional: the "ON" labels, shown exactly while the marker is hidden.
        _soundEnabled = E().Find("SoundEnabled");
        _musicEnabled = E().Find("MusicEnabled");
        ShowOnLabels();
        ShowLevels();
    } else if (Mode == NoticeMode) {
        if (bw::GameObject* text = FindInScene(*GetGameObject(), "NoGiftsText")) text->SetActive(true);
    }
}

void PopupMenuScripts::Toggle(bool wasOn, bw::Ref<bw::GameObject>& marker, void (*store)(bool),
                              std::string_view parameter) {
    // Marker, then the stored flag, then the mixer: in that order.
    if (bw::GameObject* m = marker.Get()) m->SetActive(wasOn);
    else bw::Log::Warning(std::string(Who) + ": the switch has no marker to show or hide");
    store(!wasOn);
    ShowOnLabels();
    SetMixerFloat(_audio, parameter, parameter == VolumeParam ? StoredSoundDb() : StoredMusicDb(), Who);
}

void PopupMenuScripts::ShowOnLabels() {
    const std::pair<bw::GameObject*, bw::GameObject*> pairs[] = {{_soundEnabled.Get(), SoundDisabled.Get()},
                                                                 {_musicEnabled.Get(), MusicDisabled.Get()}};
    for (auto [on, off] : pairs)
        if (on && off) on->SetActive(!off->ActiveSelf());
}

void PopupMenuScripts::ToggleSound() {
    Toggle(StoredSettings::SoundOn(), SoundDisabled, &StoredSettings::SetSoundOn, VolumeParam);
}

void PopupMenuScripts::ToggleMusic() {
    Toggle(StoredSettings::MusicOn(), MusicDisabled, &StoredSettings::SetMusicOn, MusicVolumeParam);
}

void PopupMenuScripts::ShowLevels() {
    const std::pair<const char*, int> levels[] = {{"SoundLevelValue", StoredSettings::SoundLevel()},
                                                  {"MusicLevelValue", StoredSettings::MusicLevel()}};
    for (auto [name, percent] : levels)
        if (bw::GameObject* o = E().Find(name))
            if (auto* text = o->GetComponent<bw::Text>()) text->SetText(std::to_string(percent) + "%");
}

void PopupMenuScripts::SetLevel(bool sound, int percent) {
    percent = std::clamp(percent, 0, 100);
    if (sound) StoredSettings::SetSoundLevel(percent);
    else StoredSettings::SetMusicLevel(percent);
    ShowLevels();
    SetMixerFloat(_audio, sound ? VolumeParam : MusicVolumeParam, sound ? StoredSoundDb() : StoredMusicDb(), Who);
}

void PopupMenuScripts::SoundLevelPressed(int step) { SetLevel(true, StoredSettings::SoundLevel() + step); }
void PopupMenuScripts::MusicLevelPressed(int step) { SetLevel(false, StoredSettings::MusicLevel() + step); }

namespace {
constexpr int LevelStep = 10; // percent per press
int Cycled(int percent) { return percent >= 100 ? 0 : std::min(percent + LevelStep, 100); }
} // namespace

void PopupMenuScripts::SoundLevelCycle() { SetLevel(true, Cycled(StoredSettings::SoundLevel())); }
void PopupMenuScripts::MusicLevelCycle() { SetLevel(false, Cycled(StoredSettings::MusicLevel())); }

void PopupMenuScripts::OpenPage(std::string name) {
    if (_closing) return;
    E().LoadScene(name, bw::LoadMode::Additive);
}

void PopupMenuScripts::PlayClick() {
    bw::AudioSource* audio = _audio.Get();
    if (!audio) {
        bw::Log::Warning(std::string(Who) + ": no audio source on the object; no click");
        return;
    }
    if (ClickFx) audio->PlayOneShot(ClickFx);
}

void PopupMenuScripts::CloseScene(std::string name) {
    CleanUp();
    if (bw::Scene* own = GetGameObject()->GetScene(); own && own->Name() == name) _closing = true;
    E().UnloadScene(name);
}

void PopupMenuScripts::BackPressed() {
    if (_closing) return;
    bw::Scene* own = GetGameObject()->GetScene();
    if (!own) return;
    PlayClick();
    CloseScene(own->Name());
}

bool PopupMenuScripts::CloseTopmost() {
    // The popup loaded last draws on top; it is the one the back key closes.
    PopupMenuScripts* top = nullptr;
    E().ForEachObject([&](bw::GameObject& obj) {
        if (auto* popup = obj.GetComponent<PopupMenuScripts>(); popup && !popup->_closing) top = popup;
    });
    if (!top) return false;
    top->BackPressed();
    return true;
}

void PopupMenuScripts::CleanUp() {
    // Whatever goes wrong here must not keep the popup from closing: dropped silently.
    try {
        bw::Scene* main = E().GetSceneByName("main");
        if (!main) return;
        const std::string_view containerName = bw::UiModelView::ContainerName;
        for (bw::GameObject* root : main->GetRootObjects()) {
            if (root->Name != containerName) continue;
            // Destruction waits for the end of the frame, so the walk is not disturbed.
            for (int c = 0; c < root->ChildCount(); ++c) {
                bw::GameObject* entry = root->Child(c);
                if (entry->Name.find("Gift") != std::string::npos) E().Destroy(entry);
            }
        }
    } catch (...) {
    }
}

} // namespace bladewheel
