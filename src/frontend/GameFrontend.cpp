/*
 * Forwards the controller's FrontendCalls to the language, music and popup code that does the
 * work. Music() looks up "MusicMan" anew on each music call, and without that object or its
 * MusicManager the call does nothing.
 */
#include "frontend/GameFrontend.h"

#include "frontend/Language.h"
#include "frontend/MusicManager.h"
#include "frontend/PopupMenuScripts.h"
#include "platform/core/Engine.h"

namespace bladewheel {
namespace {

MusicManager* Music() {
    bw::GameObject* m = bw::Engine::Get().Find("MusicMan");
    return m ? m->GetComponent<MusicManager>() : nullptr;
}

} // namespace

void GameFrontend::ApplyLanguage() { bladewheel::ApplyLanguage(); }

void GameFrontend::MenuMusic() {
    if (MusicManager* m = Music()) m->SetToMenu();
}

void GameFrontend::RunMusic() {
    if (MusicManager* m = Music()) m->SetToGame();
}

void GameFrontend::GameOverMusic() {
    if (MusicManager* m = Music()) m->SetToGameOver();
}

bool GameFrontend::CloseTopmostPopup() { return PopupMenuScripts::CloseTopmost(); }

} // namespace bladewheel
