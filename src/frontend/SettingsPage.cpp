#include "frontend/SettingsPage.h"

#include <cctype>
#include <iterator>
#include <optional>

#include "frontend/ComfortSettings.h"
#include "frontend/Language.h"
#include "frontend/UiStrings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Translation.h"
#include "platform/input/Input.h"
#include "platform/ui/Text.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

using bw::N_; // marks a text for the translation template

namespace {

bw::Engine& E() { return bw::Engine::Get(); }

constexpr int TextSizes[] = {100, 125, 150};
constexpr int TextSizeCount = int(std::size(TextSizes));

std::string Upper(std::string_view s) {
    std::string out(s);
    // toupper is undefined for negative values other than EOF, which a plain char can hold; hence
    // the cast.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A key as the settings page names it: the bindable keys with a word for a
// name (Escape, Space) in the player's language, the letters, digits and
// function keys as printed on them.
std::string KeyLabel(bw::Key key) {
    switch (key) {
    case bw::Key::Escape: return UiText(N_("ESCAPE"));
    case bw::Key::Space: return UiText(N_("SPACE"));
    default: return Upper(bw::KeyName(key));
    }
}

bool SystemReducedMotion() { return E().GetBackend().PrefersReducedMotion(); }

} // namespace

void SettingsPage::OnStart() { Refresh(); }

// Destroyed in mid-wait, the page ends the capture it began, as no later OnUpdate will take the
// key. The engine may already be gone by then.
void SettingsPage::OnDestroy() {
    if (!_waiting.empty() && bw::Engine::Exists()) E().GetInput().EndKeyCapture();
}

// A missing text costs only a warning, so the other rows still get their values.
void SettingsPage::Show(const char* row, const std::string& value) {
    const std::string name = std::string(row) + "Value";
    bw::GameObject* o = E().Find(name);
    bw::Text* text = o ? o->GetComponent<bw::Text>() : nullptr;
    if (!text) {
        bw::Log::Warning("settings page: no text \"" + name + "\" to show the option in");
        return;
    }
    text->SetText(value);
}

void SettingsPage::Refresh() {
    Show("Motion", UiText(StoredSettings::ReducedMotion(SystemReducedMotion()) ? N_("REDUCED") : N_("FULL")));
    Show("Contrast", UiText(StoredSettings::HighContrast() ? N_("HIGH") : N_("NORMAL")));
    Show("Colours", UiText(StoredSettings::SafeColors() ? N_("SAFE") : N_("ALL")));
    Show("TextSize", std::to_string(StoredSettings::TextSize()) + "%");
    Show("OneSwitch", UiText(StoredSettings::OneSwitch() ? N_("ON") : N_("OFF")));
    Show("Language", LanguageChoiceName(StoredSettings::GetLanguage()));
    const bw::KeyBindings& keys = E().GetInput().Bindings();
    Show("ThrowKey", _waiting == "Throw" ? UiText(N_("PRESS A KEY")) : KeyLabel(keys.Throw));
    Show("BackKey", _waiting == "Back" ? UiText(N_("PRESS A KEY")) : KeyLabel(keys.Back));
}

// Call this after the setter: Refresh shows what the store holds at that point.
void SettingsPage::Changed() {
    ApplyComfortSettings(E());
    Refresh();
}

// Two-state rows flip whichever way they are stepped.
void SettingsPage::MotionPressed(int) {
    // Flips the value in effect, worked out with the system's preference passed in, so the press
    // reverses what the row shows.
    StoredSettings::SetReducedMotion(!StoredSettings::ReducedMotion(SystemReducedMotion()));
    Changed();
}

void SettingsPage::ContrastPressed(int) {
    StoredSettings::SetHighContrast(!StoredSettings::HighContrast());
    Changed();
}

void SettingsPage::ColoursPressed(int) {
    StoredSettings::SetSafeColors(!StoredSettings::SafeColors());
    Changed();
}

void SettingsPage::OneSwitchPressed(int) {
    StoredSettings::SetOneSwitch(!StoredSettings::OneSwitch());
    Changed();
}

void SettingsPage::TextSizePressed(int step) {
    // A stored size outside the table counts as index 0. Stepping back from 100 gives -1 % 3 = -1,
    // then + 3 = 2, which is 150 %.
    int at = 0;
    for (int i = 0; i < TextSizeCount; ++i)
        if (TextSizes[i] == StoredSettings::TextSize()) at = i;
    // A press past the largest size comes round to the smallest (one key reaches them all).
    at = ((at + (step < 0 ? -1 : 1)) % TextSizeCount + TextSizeCount) % TextSizeCount;
    StoredSettings::SetTextSize(TextSizes[at]);
    Changed();
}

void SettingsPage::LanguagePressed(int step) {
    // 0 is the system's language, then each shipped one; round both ways.
    const int choices = int(bw::ShippedLanguages().size()) + 1;
    // The remainder of a negative number is negative in C++, so choices is added before the second
    // remainder.
    const int next = ((StoredSettings::GetLanguage() + (step < 0 ? -1 : 1)) % choices + choices) % choices;
    ChooseLanguage(next);
    bw::Log::Info("settings: language choice " + std::to_string(next) + " (" + bw::Translation::Language() + ")");
    Refresh();
}

void SettingsPage::WaitForKey(const char* row) {
    // Pressing the other key row during a wait moves the wait to that row.
    _waiting = row;
    E().GetInput().BeginKeyCapture();
    Refresh();
}

void SettingsPage::ThrowKeyPressed() { WaitForKey("Throw"); }
void SettingsPage::BackKeyPressed() { WaitForKey("Back"); }

void SettingsPage::OnUpdate() {
    if (_waiting.empty()) return;
    bw::Input& input = E().GetInput();
    std::optional<bw::Key> key = input.TakeCapturedKey();
    if (!key) {
        if (!input.Capturing()) input.BeginKeyCapture(); // someone ended it: keep waiting
        return;
    }
    // Edits a copy, so the bindings change only through SetBindings, and a cancelled wait leaves
    // them untouched.
    bw::KeyBindings keys = input.Bindings();
    const bool isThrow = _waiting == "Throw";
    // The other action's key cancels the wait (for the throw row, that is the
    // back key); so does a key that keeps a job of its own.
    const bool cancel = !bw::Bindable(*key) || *key == (isThrow ? keys.Back : keys.Throw);
    // Cleared on both paths, after isThrow has been read from it, so that Refresh replaces the
    // prompt with the key's name.
    _waiting.clear();
    if (!cancel) {
        (isThrow ? keys.Throw : keys.Back) = *key;
        input.SetBindings(keys);
        bw::Log::Info(std::string("settings: the ") + (isThrow ? "throw" : "back") + " key is now " +
                      std::string(bw::KeyName(*key)));
    }
    Refresh();
}

} // namespace bladewheel
