// SignInScreen: the games service's sign-in prompt on screen. Asked for a name
// (SignInPrompt::AskName), it opens over the game: a panel with the name
// field, an OK and a Cancel button, all in the UI's focus (arrows, Tab, Return,
// Space or the throw key, controller A, one-switch scanning), and an on-screen
// keyboard for players without one.
//
// The field opens holding a suggested name (NameSuggestion), so one press of OK
// signs in; typing replaces it, Backspace clears it. The field is being edited
// while it has the focus, or while the on-screen keyboard is up, and one-switch
// scanning is off: then the window's text input runs and every printable key
// types, the throw key too. Otherwise (and always while scanning) the window's
// text input is off and the throw key presses the focused control, as on the
// menus. Return on the field answers with the text as typed; elsewhere Return,
// Space and A press the focused control. Pressing the field, or the keyboard
// button beside it (the one scanning passes over), opens the on-screen
// keyboard (digits, letters, "-", "_", delete, a case key, space and DONE, which
// answers); the focus then goes over its keys only (one-switch scanning goes
// over its rows, then over the keys of the row picked, and back to the rows
// after a key or a pass over the row), and Escape (the back key, B) closes it. Without it, Escape or Cancel answers
// "cancelled". A refused name (NameRefused) keeps the screen open with the reason under the field. Owns its UI objects
// (in the scene "games_screens"); the games service holds it as its prompt.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "games_screens/ModalScreen.h"
#include "platform/services/PlayerName.h"
#include "platform/services/SignInPrompt.h"

namespace bw {

class Text;

class SignInScreen : public SignInPrompt, public ModalScreen {
public:
    // suggest: a name offered at each new sign-in (unset: SuggestPlayerName()).
    explicit SignInScreen(ScreensStyle style = {}, std::function<std::string()> suggest = {})
        : ModalScreen(std::move(style)), _suggest(std::move(suggest)) {}

    // Longest text the field holds, in characters (longer names are refused by the rule anyway).
    static constexpr int MaxFieldLength = MaxPlayerNameLength; // characters; more are not taken

    void AskName(std::function<void(std::optional<std::string>)> answer) override;
    void NameRefused(std::string_view reason) override;

    // The text in the field (UTF-8, as typed; the suggestion until the player changes it).
    const std::string& Field() const { return _field; }
    // Whether the field still holds the suggested name, untouched.
    bool Suggested() const { return _suggested; }
    // Whether the on-screen keyboard is up, and whether the field is being edited (typed keys go to it).
    bool KeyboardShown() const { return _keyboardUp; }
    bool Editing() const { return _editing; }
    // The message under the field ("" when none): the last refusal's reason.
    std::string ShownMessage() const;
    // The field's text as drawn (the name, or the hint when empty; no caret).
    std::string ShownField() const;
    // Whether an answer is awaited (a name was asked for and not yet answered).
    bool Asking() const { return static_cast<bool>(_answer); }
    // The buttons (null until the screen is built).
    Button* OkButton() const { return _ok.Get(); }
    Button* CancelButton() const { return _cancel.Get(); }
    Button* FieldButton() const { return _fieldButton.Get(); }
    Button* KeyboardButton() const { return _keyboardButton.Get(); } // brings up the on-screen keyboard
    // The on-screen key that types `label` ("A", "7", "-"), or one of "DELETE", "CASE", "SPACE", "DONE".
    Button* KeyButton(std::string_view label) const;

    // What the buttons and keys do: answer with the field, or cancel.
    void ConfirmPressed();
    void CancelPressed();
    // The field pressed: the on-screen keyboard comes up; and its going away.
    void FieldPressed();
    void CloseKeyboard();

protected:
    void Build(Engine& engine, GameObject& canvas) override;
    void Refresh() override;
    void OnKeys(Engine& engine, Input& input) override;
    void OnLost() override;
    std::vector<Key> TakenKeys() const override;
    std::string CanvasName() const override { return "SignInCanvas"; }
    int CanvasOrder() const override { return 10; }

private:
    enum class KeyKind { Chars, Delete, Case, Space, Done };
    struct OnScreenKey {
        KeyKind Kind = KeyKind::Chars;
        std::string Chars; // what a Chars key types (its upper-case form)
        int Row = 0;
        Ref<Button> Target;
        Ref<Text> Label;
    };
    std::function<void(std::optional<std::string>)> _answer;
    std::function<std::string()> _suggest;
    std::string _field;
    std::string _message;
    bool _refused = false;   // the last answer was refused: reopen with the text and the reason
    bool _suggested = false; // the field holds the suggestion: the first typed character replaces it
    bool _keyboardUp = false;
    bool _upper = true; // the on-screen letters type capitals (until a letter is typed)
    bool _editing = false;
    double _caretClock = 0;
    Ref<Text> _fieldText;
    Ref<Text> _messageText;
    Ref<Button> _fieldButton;
    Ref<Button> _keyboardButton;
    Ref<Button> _ok;
    Ref<Button> _cancel;
    Ref<GameObject> _keyboard;
    std::vector<OnScreenKey> _keys;
    std::vector<Ref<Button>> _rowButtons; // one-switch scanning picks a row, then a key in it
    int _scanRow = -1;                    // the row whose keys are scanned (-1: the rows are)
    int _scanSteps = 0;                   // focus steps over that row's keys so far
    Ref<Button> _scanFocus;

    void BuildKeyboard(Engine& engine, GameObject& canvas);
    void KeyPressed(size_t index);
    void RowPressed(int row);
    void ShowKeyboard(bool up);
    void UpdateFocusables(Engine& engine);
    void UpdateKeyLabels();
    void Type(const std::string& typed);
    void ShowField(bool caret);
    void Answer(std::optional<std::string> answer);
};

} // namespace bw
