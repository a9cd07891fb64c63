// FrontendCalls: what the game controller asks of the front end as the run
// moves between the menu, play and game over. The menu calls the controller
// directly (frontend links gameplay); the controller's calls back go through
// this interface, which the front end provides (Engine::Provide), so gameplay
// never includes frontend. Without one the run plays on in silence, in the
// language already applied.
#pragma once

namespace bladewheel {

class FrontendCalls {
public:
    virtual ~FrontendCalls() = default;
    // Before the menu's texts are laid out: the player's language takes hold.
    virtual void ApplyLanguage() = 0;
    // The music follows the run's phase.
    virtual void MenuMusic() = 0;
    virtual void RunMusic() = 0;
    virtual void GameOverMusic() = 0;
    // The back key: closes the topmost open popup; false when none is open.
    virtual bool CloseTopmostPopup() = 0;
};

} // namespace bladewheel
