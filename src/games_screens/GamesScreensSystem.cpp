/*
 * Passes input, and the news that their scene is going, to up to three shared screens. Each call
 * is guarded on its own, so a fault in one screen does not cost the others their turn. OnInput and
 * OnSceneUnloading are the engine's hooks; AnyOpen lets other code ask whether a screen is up.
 */
#include "games_screens/GamesScreensSystem.h"

#include "games_screens/LeaderboardsOverlay.h"
#include "games_screens/ScreenKit.h"
#include "games_screens/ServerNoticeScreen.h"
#include "games_screens/SignInScreen.h"
#include "platform/core/Guarded.h"
#include "platform/core/Scene.h"

namespace bw {
namespace {

// A screen's fault is logged and the frame goes on.
template <class F>
void Guarded(const char* what, F&& f) {
    // The failure is logged under the screen it came from, for example "games screens: the sign-in
    // screen".
    RunGuarded(std::forward<F>(f),
               [what](const std::string& reason) { LogFailure(std::string("games screens: ") + what, reason); });
}

} // namespace

// Any of the three may be null, and each use below tests for it.
GamesScreensSystem::GamesScreensSystem(std::shared_ptr<SignInScreen> signIn,
                                       std::shared_ptr<LeaderboardsOverlay> leaderboards,
                                       std::shared_ptr<ServerNoticeScreen> serverNotice)
    : _signIn(std::move(signIn)), _leaderboards(std::move(leaderboards)), _serverNotice(std::move(serverNotice)) {}

void GamesScreensSystem::OnInput(Engine& engine) {
    // The topmost screen gets the input first: the notice, the sign-in, the leaderboards.
    if (_serverNotice) Guarded("the server notice", [&] { _serverNotice->HandleInput(engine); });
    if (_signIn) Guarded("the sign-in screen", [&] { _signIn->HandleInput(engine); });
    if (_leaderboards) Guarded("the leaderboards screen", [&] { _leaderboards->HandleInput(engine); });
}

void GamesScreensSystem::OnSceneUnloading(Engine&, Scene& scene) {
    // Other scenes come and go without the screens being told.
    if (scene.Name() != screens::SceneName) return;
    if (_serverNotice) Guarded("the server notice", [&] { _serverNotice->OnSceneGone(); });
    if (_signIn) Guarded("the sign-in screen", [&] { _signIn->OnSceneGone(); });
    if (_leaderboards) Guarded("the leaderboards screen", [&] { _leaderboards->OnSceneGone(); });
}

bool GamesScreensSystem::AnyOpen() const {
    // A screen that was not supplied counts as closed.
    return (_signIn && _signIn->IsOpen()) || (_leaderboards && _leaderboards->IsOpen()) ||
           (_serverNotice && _serverNotice->IsOpen());
}

} // namespace bw
