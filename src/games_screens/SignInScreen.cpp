#include "games_screens/SignInScreen.h"

#include <algorithm>
#include <cmath>

#include "games_screens/NameSuggestion.h"
#include "games_screens/ScreenKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace bw {
namespace {

using screens::Place;

constexpr const char* Hint = N_("Your name");

// The on-screen keyboard: ten columns of keys, five rows; laid out left to
// right (mirrored with the rest of the UI for a right-to-left language).
constexpr int KeyColumns = 10;
constexpr float KeyPitch = 94.0f;     // canvas units from one column to the next
constexpr float KeyRowPitch = 112.0f; // from one row to the next
constexpr float KeyGap = 8.0f;
constexpr float KeyHeight = 100.0f;
constexpr float KeyboardPadding = 40.0f;
constexpr int KeyRows = 5;
constexpr const char* CharRows[4] = {"1234567890", "ABCDEFGHIJ", "KLMNOPQRST", "UVWXYZ-_"};

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int CodePoints(const std::string& s) {
    int n = 0;
    for (char c : s) n += IsContinuation(c) ? 0 : 1;
    return n;
}

// Drops the last character (a code point and its continuation bytes).
void EraseLast(std::string& s) {
    while (!s.empty() && IsContinuation(s.back())) s.pop_back();
    if (!s.empty()) s.pop_back();
}

// Keeps the first `count` characters.
void KeepFirst(std::string& s, int count) {
    int seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsContinuation(s[i])) continue;
        if (seen++ == count) {
            s.resize(i);
            return;
        }
    }
}

} // namespace

void SignInScreen::AskName(std::function<void(std::optional<std::string>)> answer) {
    _answer = std::move(answer);
    if (IsOpen()) return; // asked again after a refusal: the screen stays as it is
    if (!_refused) {
        _field = _suggest ? _suggest() : SuggestPlayerName();
        _suggested = !_field.empty();
        _message.clear();
        _upper = true;
        ShowKeyboard(false);
    }
    RequestOpen();
}

void SignInScreen::NameRefused(std::string_view reason) {
    _refused = true;
    _message = std::string(reason);
    if (Text* t = _messageText.Get()) t->SetMessage(_message);
}

std::string SignInScreen::ShownMessage() const {
    const Text* t = _messageText.Get();
    return t ? t->GetText() : std::string();
}

std::string SignInScreen::ShownField() const {
    const Text* t = _fieldText.Get();
    if (!t) return {};
    std::string shown = t->GetText();
    if (!_field.empty() && shown.size() > _field.size()) shown.resize(_field.size()); // without the caret
    return shown;
}

void SignInScreen::Build(Engine& engine, GameObject& canvas) {
    using namespace screens;
    const ScreensStyle& style = Style();
    GameObject* panel = AddPanel(engine, canvas, "SignInPanel",
                                 {.AnchorMin = {0.5f, 0.58f}, .AnchorMax = {0.5f, 0.58f}, .Size = {900, 760}},
                                 style.PanelColor, style.PanelRadius);
    const Vec2 top{0.5f, 1.0f};
    AddText(engine, style, *panel, "SignInTitle",
            {.AnchorMin = top, .AnchorMax = top, .Size = {760, 110}, .Position = {0, -90}}, N_("SIGN IN"), 70,
            style.TextColor);
    AddText(engine, style, *panel, "SignInCaption",
            {.AnchorMin = top, .AnchorMax = top, .Size = {800, 70}, .Position = {0, -190}},
            N_("Choose a name for the leaderboards"), 40, style.SoftTextColor, true);
    GameObject* field = AddPanel(engine, *panel, "SignInField",
                                 {.AnchorMin = top, .AnchorMax = top, .Size = {640, 130}, .Position = {-70, -320}},
                                 style.FieldColor, 24);
    Text* fieldText =
        AddText(engine, style, *field, "SignInFieldText",
                {.AnchorMin = Vec2(0.0f), .AnchorMax = Vec2(1.0f), .Size = {-60, -20}}, "", 56, style.TextColor);
    fieldText->AlignX = TextAlignX::Left;
    fieldText->AutoShrink = true;
    _fieldText = fieldText;
    // The field is a button too: pressed, the on-screen keyboard comes up.
    Button* fieldButton = field->AddComponent<Button>();
    fieldButton->NormalColor = Color(1.0f);
    fieldButton->PressedColor = style.PressedTint;
    _fieldButton = fieldButton;
    OnClick(fieldButton, [this] { FieldPressed(); });
    // Beside it, the key that brings up the on-screen keyboard (for the keyboard's arrows and Return too).
    Button* keys = AddButton(engine, style, *panel, "SignInKeyboardButton",
                             {.AnchorMin = top, .AnchorMax = top, .Size = {130, 130}, .Position = {325, -320}},
                             "\u2328", style.SecondaryButtonColor, 64);
    _keyboardButton = keys;
    OnClick(keys, [this] { FieldPressed(); });
    Text* message = AddText(engine, style, *panel, "SignInMessage",
                            {.AnchorMin = top, .AnchorMax = top, .Size = {800, 110}, .Position = {0, -450}}, "", 40,
                            style.ErrorColor, true);
    message->Wrap = true;
    _messageText = message;
    const Vec2 bottom{0.5f, 0.0f};
    Button* cancel = AddButton(engine, style, *panel, "SignInCancelButton",
                               {.AnchorMin = bottom, .AnchorMax = bottom, .Size = {340, 120}, .Position = {-200, 110}},
                               N_("CANCEL"), style.SecondaryButtonColor, 54);
    Button* ok = AddButton(engine, style, *panel, "SignInOkButton",
                           {.AnchorMin = bottom, .AnchorMax = bottom, .Size = {340, 120}, .Position = {200, 110}},
                           N_("OK"), style.PrimaryButtonColor, 54);
    _cancel = cancel;
    _ok = ok;
    OnClick(cancel, [this] { CancelPressed(); });
    OnClick(ok, [this] { ConfirmPressed(); });
    BuildKeyboard(engine, canvas);
}

void SignInScreen::BuildKeyboard(Engine& engine, GameObject& canvas) {
    using namespace screens;
    const ScreensStyle& style = Style();
    _keys.clear();
    const float width = KeyPitch * KeyColumns - KeyGap + 2 * KeyboardPadding;
    const float height = KeyRowPitch * KeyRows - (KeyRowPitch - KeyHeight) + 2 * KeyboardPadding;
    GameObject* board = AddPanel(engine, canvas, "SignInKeyboard",
                                 {.AnchorMin = {0.5f, 0.0f},
                                  .AnchorMax = {0.5f, 0.0f},
                                  .Size = {width, height},
                                  .Position = {0, 40},
                                  .Pivot = {0.5f, 0.0f}},
                                 style.PanelColor, style.PanelRadius);
    board->SetActive(false);
    _keyboard = board;
    const Vec2 topLeft{0.0f, 1.0f};
    // One switch scans the rows first, then the keys of the row picked: each row is a button
    // too, under its keys (a tap finds the key).
    _rowButtons.clear();
    for (int row = 0; row < KeyRows; ++row) {
        GameObject* line = AddElement(engine, *board, "SignInKeyRow" + std::to_string(row + 1),
                                      {.AnchorMin = topLeft,
                                       .AnchorMax = topLeft,
                                       .Size = {KeyPitch * KeyColumns - KeyGap, KeyHeight},
                                       .Position = {KeyboardPadding + (KeyPitch * KeyColumns - KeyGap) * 0.5f,
                                                    -KeyboardPadding - KeyHeight * 0.5f - KeyRowPitch * float(row)}});
        Button* pick = line->AddComponent<Button>();
        pick->Focusable = false;
        _rowButtons.push_back(pick);
        OnClick(pick, [this, row] { RowPressed(row); });
    }
    auto add = [&](KeyKind kind, std::string chars, int row, int column, int span, std::string label, float size) {
        const float w = KeyPitch * float(span) - KeyGap;
        const Place place{.AnchorMin = topLeft,
                          .AnchorMax = topLeft,
                          .Size = {w, KeyHeight},
                          .Position = {KeyboardPadding + KeyPitch * float(column) + w * 0.5f,
                                       -KeyboardPadding - KeyHeight * 0.5f - KeyRowPitch * float(row)}};
        const bool primary = kind == KeyKind::Done;
        static constexpr const char* Names[] = {"", "Delete", "Case", "Space", "Done"};
        const std::string name = "SignInKey" + (kind == KeyKind::Chars ? chars : std::string(Names[int(kind)]));
        Button* key = AddButton(engine, style, *board, name, place, std::move(label),
                                primary ? style.PrimaryButtonColor : style.SecondaryButtonColor, size);
        key->DefaultFocus = primary;
        Text* text = key->GetGameObject()->Child(0)->GetComponent<Text>();
        const size_t index = _keys.size();
        _keys.push_back({kind, std::move(chars), row, key, text});
        OnClick(key, [this, index] { KeyPressed(index); });
    };
    for (int row = 0; row < 4; ++row) {
        const std::string_view chars = CharRows[row];
        for (size_t c = 0; c < chars.size(); ++c)
            add(KeyKind::Chars, std::string(1, chars[c]), row, int(c), 1, std::string(1, chars[c]), 48);
    }
    add(KeyKind::Delete, "", 3, 8, 2, "\u232B", 52);
    add(KeyKind::Case, "", 4, 0, 2, "Aa", 44);
    add(KeyKind::Space, "", 4, 2, 5, N_("SPACE"), 40);
    add(KeyKind::Done, "", 4, 7, 3, N_("DONE"), 44);
    UpdateKeyLabels();
}

Button* SignInScreen::KeyButton(std::string_view label) const {
    for (const OnScreenKey& key : _keys) {
        const bool match = key.Kind == KeyKind::Chars    ? key.Chars == label
                           : key.Kind == KeyKind::Delete ? label == "DELETE"
                           : key.Kind == KeyKind::Case   ? label == "CASE"
                           : key.Kind == KeyKind::Space  ? label == "SPACE"
                                                         : label == "DONE";
        if (match) return key.Target.Get();
    }
    return nullptr;
}

void SignInScreen::UpdateKeyLabels() {
    for (OnScreenKey& key : _keys) {
        if (key.Kind != KeyKind::Chars || !IsAsciiLetter(key.Chars[0])) continue;
        if (Text* t = key.Label.Get()) t->SetText(_upper ? key.Chars : std::string(1, Lower(key.Chars[0])));
    }
}

void SignInScreen::RowPressed(int row) {
    // Without scanning the keys themselves take the focus.
    if (!Engine::Exists() || !Engine::Get().GetAccessibility().Scanning()) return;
    _scanRow = row;
    _scanSteps = 0;
    _scanFocus = nullptr;
}

void SignInScreen::KeyPressed(size_t index) {
    if (index >= _keys.size()) return;
    _scanRow = -1; // a key typed: the scan goes back to the rows
    const OnScreenKey& key = _keys[index];
    switch (key.Kind) {
    case KeyKind::Chars: {
        const char c = key.Chars[0];
        const bool letter = IsAsciiLetter(c);
        Type(std::string(1, letter && !_upper ? Lower(c) : c));
        if (letter && _upper) {
            _upper = false; // a capital, then small letters, as a phone's keyboard does
            UpdateKeyLabels();
        }
        break;
    }
    case KeyKind::Delete: Type("\b"); break;
    case KeyKind::Case:
        _upper = !_upper;
        UpdateKeyLabels();
        break;
    case KeyKind::Space: Type(" "); break;
    case KeyKind::Done: ConfirmPressed(); break;
    }
}

void SignInScreen::FieldPressed() { ShowKeyboard(true); }

void SignInScreen::CloseKeyboard() { ShowKeyboard(false); }

void SignInScreen::ShowKeyboard(bool up) {
    _keyboardUp = up;
    _scanRow = -1;
    if (GameObject* board = _keyboard.Get()) board->SetActive(up);
    if (up && _field.empty()) {
        _upper = true;
        UpdateKeyLabels();
    }
    // The focus goes over the keys alone while they are up, and over the panel's controls otherwise.
    for (Button* b : {_fieldButton.Get(), _keyboardButton.Get(), _ok.Get(), _cancel.Get()})
        if (b) b->Focusable = !up;
    // Scanning passes over the keyboard key alone, not the field as well: pressing either does the same.
    if (Button* field = _fieldButton.Get(); field && !up && Engine::Exists())
        field->Focusable = !Engine::Get().GetAccessibility().Scanning();
}

// Where the focus lands first, and whether typed keys go to the field: with
// one-switch scanning on OK (one press takes the suggestion) and never typing,
// so the throw key stays the switch; otherwise on the field, typing.
void SignInScreen::UpdateFocusables(Engine& engine) {
    const bool scanning = engine.GetAccessibility().Scanning();
    if (Button* ok = _ok.Get()) ok->DefaultFocus = scanning;
    if (Button* field = _fieldButton.Get()) {
        field->DefaultFocus = !scanning;
        field->Focusable = !scanning && !_keyboardUp;
    }
    UiSystem* ui = engine.GetSystem<UiSystem>();
    Button* focused = ui ? ui->FocusedButton(engine) : nullptr; // as laid out now, this screen's too
    // Scanning a row's keys: once the focus has been over each of them, back to the rows.
    if (_scanRow >= 0 && focused != _scanFocus.Get()) {
        _scanFocus = focused;
        const auto inRow =
            std::count_if(_keys.begin(), _keys.end(), [&](const OnScreenKey& k) { return k.Row == _scanRow; });
        if (++_scanSteps > inRow) _scanRow = -1;
    }
    // Scanning goes over the rows, or the keys of the row picked; otherwise every key takes the focus.
    const bool rows = scanning && _keyboardUp && _scanRow < 0;
    for (size_t r = 0; r < _rowButtons.size(); ++r)
        if (Button* b = _rowButtons[r].Get()) b->Focusable = rows;
    for (const OnScreenKey& key : _keys)
        if (Button* b = key.Target.Get()) b->Focusable = !scanning || (!rows && key.Row == _scanRow);
    _editing = !scanning && (_keyboardUp || (focused && focused == _fieldButton.Get()));
    engine.GetInput().SetTextInput(_editing);
}

void SignInScreen::Refresh() {
    if (Text* t = _messageText.Get()) t->SetMessage(_message);
    _caretClock = 0;
    ShowKeyboard(_keyboardUp);
    if (Engine::Exists()) UpdateFocusables(Engine::Get());
    ShowField(_editing);
}

std::vector<Key> SignInScreen::TakenKeys() const {
    return {Key::Escape, Key::Return, Key::Backspace, Key::Space, Key::M,
            Key::Left,   Key::Right,  Key::Up,        Key::Down,  Key::Tab};
}

void SignInScreen::OnKeys(Engine& engine, Input& input) {
    UpdateFocusables(engine);
    // Text reaches the field only while it is edited (a window sends none otherwise).
    const std::string typed = input.TakeText();
    if (!typed.empty() && _editing) Type(typed);
    _caretClock += double(engine.GetTime().UnscaledDeltaTime);
    ShowField(_editing && std::fmod(_caretClock, 1.0) < 0.5);
    if (input.GetKeyDown(Key::Escape)) {
        input.ConsumeKey(Key::Escape);
        if (_keyboardUp) CloseKeyboard();
        else CancelPressed();
        return;
    }
    // Return on the field answers; on any other control it presses that control (the focus).
    if (input.GetKeyDown(Key::Return) && !_keyboardUp && _editing) {
        input.ConsumeKey(Key::Return);
        ConfirmPressed();
    }
}

void SignInScreen::Type(const std::string& typed) {
    // A refusal's reason is about the name as it was: typing makes it stale.
    if (!_message.empty()) {
        _message.clear();
        if (Text* t = _messageText.Get()) t->SetText("");
    }
    // The suggestion goes at the first key: a character replaces it, Backspace clears it.
    if (_suggested) {
        _suggested = false;
        _field.clear();
        if (typed.starts_with('\b')) return;
    }
    for (char c : typed) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\b') {
            EraseLast(_field);
            continue;
        }
        if (u < 0x20 || u == 0x7f) continue; // line breaks and other controls are not part of a name
        _field += c;
    }
    if (CodePoints(_field) > MaxFieldLength) KeepFirst(_field, MaxFieldLength);
    _caretClock = 0; // the caret shows while typing
}

void SignInScreen::ShowField(bool caret) {
    Text* t = _fieldText.Get();
    if (!t) return;
    if (_field.empty()) {
        t->Color = Style().HintColor;
        t->SetMessage(Hint);
        return;
    }
    // The untouched suggestion in the accent colour: it is offered, not yet typed.
    t->Color = _suggested ? Style().AccentColor : Style().TextColor;
    t->SetText(caret ? _field + "|" : _field);
}

void SignInScreen::ConfirmPressed() {
    if (!_answer) return; // between a refusal and the next question
    _refused = false;
    Answer(_field);
    // A refusal given during the answer keeps the screen up with its reason.
    if (!_refused && !_answer) {
        ShowKeyboard(false);
        Close();
        if (Engine::Exists()) Engine::Get().GetInput().SetTextInput(false);
    }
}

void SignInScreen::CancelPressed() {
    _refused = false;
    ShowKeyboard(false);
    Close();
    if (Engine::Exists()) Engine::Get().GetInput().SetTextInput(false);
    Answer(std::nullopt);
}

void SignInScreen::OnLost() {
    Log::Warning("games screens: the sign-in screen went away; the sign-in is cancelled");
    if (Engine::Exists()) Engine::Get().GetInput().SetTextInput(false);
    _refused = false;
    Answer(std::nullopt);
}

void SignInScreen::Answer(std::optional<std::string> answer) {
    if (!_answer) return;
    auto answerFn = std::move(_answer);
    _answer = nullptr;
    answerFn(std::move(answer));
}

} // namespace bw
