// SignInPrompt: how the local games service asks the player for a name at an interactive
// sign-in. The on-screen version belongs to the user interface; tests and bots supply
// their own. Called on the game thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bw {

class SignInPrompt {
public:
    virtual ~SignInPrompt() = default;
    // Asks for a player name. Call `answer` once, at once or in a later frame, with the text
    // as typed (the service checks it) or std::nullopt when the player cancels.
    virtual void AskName(std::function<void(std::optional<std::string>)> answer) = 0;
    // The last answer was refused; `reason` is a sentence for the player. AskName follows
    // in the next frame.
    virtual void NameRefused(std::string_view reason) { (void)reason; }
};

} // namespace bw
