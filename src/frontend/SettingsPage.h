// SettingsPage: the second page of the settings, opened from the settings
// popup over it (its scene also carries a PopupMenuScripts, which closes it
// and answers the back key). Each row is a button whose press steps its option
// forward (Left and Right step it either way) and whose value text, named
// after the row ("MotionValue", ...), says the option's state: reduced motion,
// high contrast, colour-blind-safe wheel colours, text size, one-switch play,
// the throw and back keys, and the language (the system's, or one of the
// shipped ones by its own name, shown at once). A key row waits for the next key pressed and
// binds it (the back key, or a key that cannot be bound, cancels the wait).
// Every change is stored at once (StoredSettings; the keys go to the window
// settings through the input's bindings listener) and put into effect at once.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bw {
class Text;
}

namespace bladewheel {

class SettingsPage : public bw::Component {
public:
    // Option rows: step is +1 (press, Right) or -1 (Left).
    void MotionPressed(int step);
    void ContrastPressed(int step);
    void ColoursPressed(int step);
    void TextSizePressed(int step);
    void OneSwitchPressed(int step);
    // Steps through the system's language and every shipped one, round.
    void LanguagePressed(int step);
    // Key rows: the next key pressed becomes the throw or the back key.
    void ThrowKeyPressed();
    void BackKeyPressed();

    // Writes every row's value text from the stored options.
    void Refresh();
    // Which key row waits for a key ("" when none).
    const std::string& Waiting() const { return _waiting; }

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    std::string _waiting; // "Throw" or "Back" while a key row waits

    void Show(const char* row, const std::string& value);
    void Changed();
    void WaitForKey(const char* row);
};

} // namespace bladewheel
