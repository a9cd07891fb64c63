// GameFrontend: the front end's side of FrontendCalls - the language, the
// music manager on "MusicMan" and the popups - provided on the engine by the
// game's install so the controller reaches them without including them.
#pragma once

#include "gameplay/FrontendCalls.h"

namespace bladewheel {

class GameFrontend : public FrontendCalls {
public:
    void ApplyLanguage() override;
    void MenuMusic() override;
    void RunMusic() override;
    void GameOverMusic() override;
    bool CloseTopmostPopup() override;
};

} // namespace bladewheel
