// Language: which language the game shows, from the stored choice
// ("Language", StoredSettings) or, when the player has not chosen, from the
// system (LANGUAGE / LC_ALL / LC_MESSAGES / LANG; in the browser its
// language, which the page passes in LANG). Applying loads the catalogue
// (bw::Translation); texts on screen follow at once.
#pragma once

#include <string>

namespace bladewheel {

// The language code the stored choice or the system asks for ("de", "en").
std::string WantedLanguage();
// Makes the wanted language current (nothing to do when it already is). A
// missing or damaged catalogue is logged once and leaves English.
void ApplyLanguage();
// Stores a choice (0 = the system's, n = the n-th shipped language) and applies it.
void ChooseLanguage(int choice);
// The choice's name as the chooser shows it: the language's own name, or
// "SYSTEM" (translated) for 0.
std::string LanguageChoiceName(int choice);

} // namespace bladewheel
