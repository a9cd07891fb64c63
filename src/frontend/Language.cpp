/*
 * Turns the stored choice or the system's setting into a language code and loads that catalogue.
 * ChooseLanguage stores before it applies, because ApplyLanguage reads the choice back through
 * WantedLanguage.
 */
#include "frontend/Language.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Translation.h"
#include "storage/StoredSettings.h"

namespace bladewheel {

using bw::N_; // marks a text for the translation template

std::string WantedLanguage() {
    const int choice = StoredSettings::GetLanguage();
    // The stored choice counts from 1, so 2 takes entry 1.
    if (choice > 0) return bw::ShippedLanguages()[size_t(choice - 1)].Code;
    return bw::LanguageFromEnvironment();
}

void ApplyLanguage() {
    const std::string wanted = WantedLanguage();
    if (wanted == bw::Translation::Language() || !bw::Engine::Exists()) return;
    const std::filesystem::path& assets = bw::Engine::Get().GetAssets().Root();
    // A failed catalogue is not tried again (and logged again) on every menu load.
    static std::string failed;
    // The asset root is part of the key, so a language that failed is tried again under another
    // root.
    const std::string attempt = wanted + " in " + assets.string();
    if (attempt == failed) return;
    bw::Result<void> used = bw::Translation::Use(wanted, assets);
    if (!used) {
        failed = attempt;
        bw::Log::Warning("Language " + wanted + " unavailable, showing English: " + used.GetError().Message);
        return;
    }
    failed.clear();
    bw::Log::Info("Language: " + wanted);
}

void ChooseLanguage(int choice) {
    // An out-of-range choice falls back to the system's: with three languages shipped, 4 is stored
    // as 0.
    if (choice < 0 || size_t(choice) > bw::ShippedLanguages().size()) choice = 0;
    StoredSettings::SaveLanguage(choice);
    ApplyLanguage();
}

std::string LanguageChoiceName(int choice) {
    if (choice <= 0 || size_t(choice) > bw::ShippedLanguages().size()) return bw::Tr(N_("SYSTEM"));
    return bw::ShippedLanguages()[size_t(choice - 1)].NativeName;
}

} // namespace bladewheel
