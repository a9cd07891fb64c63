// SignInScreen: the games service's sign-in prompt on screen. Asked for a name
// (SignInPrompt::AskName), it opens over the game: a panel with a text field
// that takes typed text through bw::Input (the window's text input runs while
// it is open), an OK and a Cancel button. Return or OK answers with the text
// as typed; a refused name (NameRefused) keeps the screen open with the reason
// under the field; Escape or Cancel answers "cancelled". Owns its UI objects
// (in the scene "games_screens"); the games service holds it as its prompt.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "games_screens/ModalScreen.h"
#include "platform/services/PlayerName.h"
#include "platform/services/SignInPrompt.h"

namespace bw {

class Text;

class SignInScreen : public SignInPrompt, public ModalScreen {
public:
    explicit SignInScreen(ScreensStyle style = {}) : ModalScreen(std::move(style)) {}

    // Longest text the field holds, in characters (longer names are refused by the rule anyway).
    static constexpr int MaxFieldLength = MaxPlayerNameLength; // characters; more are not taken

    void AskName(std::function<void(std::optional<std::string>)> answer) override;
    void NameRefused(std::string_view reason) override;

    // The text in the field (UTF-8, as typed).
    const std::string& Field() const { return _field; }
    // The message under the field ("" when none): the last refusal's reason.
    std::string ShownMessage() const;
    // The field's text as drawn (the name, or the hint when empty; no caret).
    std::string ShownField() const;
    // Whether an answer is awaited (a name was asked for and not yet answered).
    bool Asking() const { return static_cast<bool>(_answer); }
    // The buttons (null until the screen is built).
    Button* OkButton() const { return _ok.Get(); }
    Button* CancelButton() const { return _cancel.Get(); }

    // What the buttons and keys do: answer with the field, or cancel.
    void ConfirmPressed();
    void CancelPressed();

protected:
    void Build(Engine& engine, GameObject& canvas) override;
    void Refresh() override;
    void OnKeys(Engine& engine, Input& input) override;
    void OnLost() override;
    std::vector<Key> TakenKeys() const override;
    std::string CanvasName() const override { return "SignInCanvas"; }
    int CanvasOrder() const override { return 10; }

private:
    std::function<void(std::optional<std::string>)> _answer;
    std::string _field;
    std::string _message;
    bool _refused = false; // the last answer was refused: reopen with the text and the reason
    double _caretClock = 0;
    Ref<Text> _fieldText;
    Ref<Text> _messageText;
    Ref<Button> _ok;
    Ref<Button> _cancel;

    void Type(const std::string& typed);
    void ShowField(bool caret);
    void Answer(std::optional<std::string> answer);
};

} // namespace bw
