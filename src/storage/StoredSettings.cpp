/*
 * Keeps the player's settings and scores as integers in the engine's key-value store. Settings go
 * through Read and Write, which look up the store each time, fall back to a default when it is
 * absent and save after every change. Values with a limited range are checked when read, so a
 * damaged or outdated entry yields something usable. Scores use two keys per board, SCORE_ and
 * BEST_, and the Raise methods only move them upward.
 */
#include "storage/StoredSettings.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Translation.h"
#include "platform/store/KeyValueStore.h"

namespace bladewheel {
namespace {

// Null when there is no engine or no store; callers then read defaults and drop writes.
bw::KeyValueStore* Store() {
    bw::KeyValueStore* store = bw::Engine::Exists() ? bw::Engine::Get().Find<bw::KeyValueStore>() : nullptr;
    if (!store) bw::Log::Warning("stored settings: no key-value store; using defaults");
    return store;
}

int Read(const std::string& key, int fallback) {
    bw::KeyValueStore* s = Store();
    return s ? s->GetInt(key, fallback) : fallback;
}

// One key, then an explicit save, in that order.
void Write(const std::string& key, int value) {
    bw::KeyValueStore* s = Store();
    if (!s) return;
    s->SetInt(key, value);
    (void)s->Save(); // a failing save is logged by the store; the value stays for the next save
}

} // namespace

// Answers true once and records that at once, so a caller must keep the result if it needs it
// twice. Without a store nothing is recorded and every call returns true.
bool StoredSettings::FirstRun() {
    if (Read("FirstRun", 0) == 0) {
        Write("FirstRun", 1);
        return true;
    }
    return false;
}

bool StoredSettings::SoundOn() { return Read("SoundOn", 1) == 1; }
void StoredSettings::SetSoundOn(bool on) { Write("SoundOn", on ? 1 : 0); }

bool StoredSettings::MusicOn() {
    bool sound = SoundOn();
    // Until music has its own entry it follows the sound setting: with sound off and no MusicOn
    // key this returns false. After SetMusicOn the two are independent.
    return Read("MusicOn", sound ? 1 : 0) == 1;
}
void StoredSettings::SetMusicOn(bool on) { Write("MusicOn", on ? 1 : 0); }

// The system's preference counts only while the player has not chosen; a saved value overrides it.
bool StoredSettings::ReducedMotion(bool systemDefault) { return Read("ReducedMotion", systemDefault ? 1 : 0) == 1; }
void StoredSettings::SetReducedMotion(bool on) { Write("ReducedMotion", on ? 1 : 0); }
bool StoredSettings::HighContrast() { return Read("HighContrast", 0) == 1; }
void StoredSettings::SetHighContrast(bool on) { Write("HighContrast", on ? 1 : 0); }
bool StoredSettings::SafeColors() { return Read("SafeColors", 0) == 1; }
void StoredSettings::SetSafeColors(bool on) { Write("SafeColors", on ? 1 : 0); }
bool StoredSettings::OneSwitch() { return Read("OneSwitch", 0) == 1; }
void StoredSettings::SetOneSwitch(bool on) { Write("OneSwitch", on ? 1 : 0); }

int StoredSettings::TextSize() {
    const int v = Read("TextSize", 100);
    // Only 100, 125 and 150 exist; anything else, say 130, becomes 100 rather than the nearest
    // size.
    return v == 125 || v == 150 ? v : 100;
}
void StoredSettings::SetTextSize(int percent) { Write("TextSize", percent == 125 || percent == 150 ? percent : 100); }

// Clamped on both reading and writing, so a stored 140 is read as 100 and -5 as 0.
int StoredSettings::SoundLevel() { return std::clamp(Read("SoundLevel", 100), 0, 100); }
void StoredSettings::SetSoundLevel(int percent) { Write("SoundLevel", std::clamp(percent, 0, 100)); }
int StoredSettings::MusicLevel() { return std::clamp(Read("MusicLevel", 100), 0, 100); }
void StoredSettings::SetMusicLevel(int percent) { Write("MusicLevel", std::clamp(percent, 0, 100)); }

int StoredSettings::GetLanguage() {
    const int v = Read("Language", 0);
    // Accepts 0 up to and including the number of shipped languages: with three shipped, 3 is
    // valid and 4 falls back to 0. SaveLanguage does not check, so this is the only guard.
    return v >= 0 && size_t(v) <= bw::ShippedLanguages().size() ? v : 0;
}
void StoredSettings::SaveLanguage(int val) { Write("Language", val); }

// The selections are returned as stored, without a range check, so callers must make sure the item
// exists.
int StoredSettings::GetLastSelectedKnife() { return Read("Knife", 0); }
int StoredSettings::GetLastSelectedTarget() { return Read("Target", 0); }
int StoredSettings::GetLastSelectedWheel() { return Read("Wheel", 0); }
void StoredSettings::SaveSelectedKnife(int val) { Write("Knife", val); }
void StoredSettings::SaveSelectedTarget(int val) { Write("Target", val); }
void StoredSettings::SaveSelectedWheel(int val) { Write("Wheel", val); }

int StoredSettings::GetLocalScore(const std::string& id) {
    bw::KeyValueStore* s = Store();
    return s ? s->ReadInt("SCORE_" + id, 0) : 0;
}

// Returns the score that holds afterwards, which may be higher than the one passed in: raising a
// stored 80 with 60 leaves 80. Without a store it returns the given score.
int StoredSettings::RaiseLocalScore(const std::string& id, int score) {
    bw::KeyValueStore* s = Store();
    if (!s) return score;
    bw::Result<int> raised = s->RaiseInt("SCORE_" + id, score);
    // A failed save is logged by the store, which keeps the raised value for the next save.
    return raised ? *raised : s->GetInt("SCORE_" + id, score);
}
// Overwrites without comparing, so unlike RaiseLocalScore it can lower the value.
void StoredSettings::SetLocalScore(const std::string& id, int score) { Write("SCORE_" + id, score); }

// Takes the higher of both keys, so a best is known even if only SCORE_ was written: BEST_ 40 and
// SCORE_ 70 give 70.
int StoredSettings::GetLocalBest(const std::string& id) {
    bw::KeyValueStore* s = Store();
    return std::max(s ? s->ReadInt("BEST_" + id, 0) : 0, GetLocalScore(id));
}

// True means the score beat the known best; an equal score returns false. It does not promise that
// the value was saved, since without a store a positive score still returns true.
bool StoredSettings::RaiseLocalBest(const std::string& id, int score) {
    // Read again right before the write, and written as max(stored, score): the best only ever rises.
    if (score <= GetLocalBest(id)) return false;
    bw::KeyValueStore* s = Store();
    if (s) (void)s->RaiseInt("BEST_" + id, score); // a failed save is logged by the store and retried
    return true;
}

} // namespace bladewheel
