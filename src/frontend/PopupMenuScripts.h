// PopupMenuScripts: the one component of a popup scene that the menu opens
// over the others. Mode 2 is the settings popup (switches for sound effects
// and music, each with a marker shown while its setting is off); Mode 1 the
// notice popup (shows "NoGiftsText"); any other Mode sets nothing up. The
// switches decide from the stored flags, store the flipped flag (saved at
// once) and then set their own mixer level. Closing removes the entries the
// 3D-in-UI renderer keeps in "main" for the popup, then unloads its scene.
// The settings popup also sets the sound and music levels (0-100 %) beside
// the switches and opens the second settings page.
// Holds no state between openings: every opening starts from the stored flags.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bw {
class AudioClip;
class AudioSource;
} // namespace bw

namespace bladewheel {

class PopupMenuScripts : public bw::Component {
public:
    static constexpr int SettingsMode = 2;
    static constexpr int NoticeMode = 1;

    int Mode = NoticeMode;                  // 2: settings popup; 1: notice popup; other: no content
    bw::Ref<bw::GameObject> SoundDisabled;  // marker shown while sound effects are off (found by name at start)
    bw::Ref<bw::GameObject> MusicDisabled;  // marker shown while music is off (found by name at start)
    std::shared_ptr<bw::AudioClip> ClickFx; // the click sound

    // Flips the stored sound-effects flag: marker, then flag (saved), then "Volume".
    void ToggleSound();
    // Flips the stored music flag: marker, then flag (saved), then "MusicVolume".
    void ToggleMusic();
    // The levels beside the switches (settings popup): step the stored sound or
    // music level by step percent, kept within 0 to 100, and set its mixer level
    // (still -100 dB while the switch is off). The value texts "SoundLevelValue"
    // and "MusicLevelValue" show the level.
    void SoundLevelPressed(int step);
    void MusicLevelPressed(int step);
    // The same, but past 100 % the level comes round to 0 (one key reaches every level).
    void SoundLevelCycle();
    void MusicLevelCycle();
    // Opens another page (a popup scene) over this one.
    void OpenPage(std::string name);
    // Plays ClickFx once; clicks may overlap.
    void PlayClick();
    // CleanUp, then asks for the unload of scene name (the popup's own scene).
    void CloseScene(std::string name);
    // Destroys, at the end of the frame, the 3D-in-UI renderer's entries in
    // "main" whose names contain "Gift" (case-sensitive). Never fails.
    void CleanUp();
    // The back key: closes this popup (its own scene) as its close button does.
    void BackPressed();
    // Closes the topmost open popup, if any (the back key over the menu);
    // whether there was one. A popup already closing is not open.
    static bool CloseTopmost();

    void OnStart() override;

private:
    bw::Ref<bw::AudioSource> _audio;
    bw::Ref<bw::GameObject> _soundEnabled; // the switches' "ON" labels (optional)
    bw::Ref<bw::GameObject> _musicEnabled;
    bool _closing = false; // its unload is asked for: gone at the end of the next frame

    void ShowOnLabels();
    void ShowLevels();
    void SetLevel(bool sound, int percent);
    void Toggle(bool wasOn, bw::Ref<bw::GameObject>& marker, void (*store)(bool), std::string_view parameter);
};

} // namespace bladewheel
