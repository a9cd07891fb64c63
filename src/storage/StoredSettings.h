// StoredSettings: the one place that knows the keys, defaults and encodings of
// what the game remembers between launches. No state of its own: every read
// goes to the engine's key-value store and every write is saved at once.
// Flags mean on only when the stored integer equals 1.
#pragma once

#include <string>

namespace bladewheel {

class StoredSettings {
public:
    StoredSettings() = delete;

    // True exactly once per installation; records that the first launch happened.
    static bool FirstRun();
    static bool SoundOn();
    static void SetSoundOn(bool on);
    // Music follows the sound flag until "MusicOn" has been written once.
    static bool MusicOn();
    static void SetMusicOn(bool on);

    // Comfort options, each under its own key ("ReducedMotion", "HighContrast",
    // "SafeColors", "OneSwitch": flags; "TextSize", "SoundLevel", "MusicLevel": percent).
    // Reduced motion follows the desktop's preference until the player sets it once.
    static bool ReducedMotion(bool systemDefault);
    static void SetReducedMotion(bool on);
    static bool HighContrast();
    static void SetHighContrast(bool on);
    // The wheel's colour schemes are drawn only from the colour-blind-safe ones.
    static bool SafeColors();
    static void SetSafeColors(bool on);
    // The menus' focus moves on by itself and the throw key presses (switch access).
    static bool OneSwitch();
    static void SetOneSwitch(bool on);
    // 100, 125 or 150 (%); any other stored value reads as 100.
    static int TextSize();
    static void SetTextSize(int percent);
    // Levels of sound effects and music beside their switches, 0 to 100 (%),
    // 100 when never set; a stored value out of range reads clamped.
    static int SoundLevel();
    static void SetSoundLevel(int percent);
    static int MusicLevel();
    static void SetMusicLevel(int percent);

    // The chosen language, "Language": 0 follows the system (the environment,
    // the browser's language), n > 0 is the n-th shipped language
    // (bw::ShippedLanguages(), which only ever grows at its end). A value out
    // of range reads as 0.
    static int GetLanguage();
    static void SaveLanguage(int val);

    static int GetLastSelectedKnife();
    static int GetLastSelectedTarget();
    static int GetLastSelectedWheel();
    static void SaveSelectedKnife(int val);
    static void SaveSelectedTarget(int val);
    static void SaveSelectedWheel(int val);

    // Best score confirmed by the games service for a board ("SCORE_" + id), read afresh
    // from the file (another copy of the game may have saved a new best).
    static int GetLocalScore(const std::string& id);
    // Overwrites the stored best without comparing.
    static void SetLocalScore(const std::string& id, int score);
    // Stores max(stored, score) in one transaction and returns the best now stored: a
    // best saved meanwhile by another copy of the game is never lowered.
    static int RaiseLocalScore(const std::string& id, int score);

    // Best score of every finished run on this device for a board ("BEST_" +
    // id), signed in or not; never below the service-confirmed best.
    static int GetLocalBest(const std::string& id);
    // Raises the local best of a board to score when score is higher, as RaiseLocalScore
    // does (never lowering another copy's); whether it rose.
    static bool RaiseLocalBest(const std::string& id, int score);
};

} // namespace bladewheel
