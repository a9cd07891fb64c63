// GamesScreensSystem: gives the games service's screens the input while they
// are open. Its frame step 1 hook (OnInput, right after the input is read)
// lets the server notice, then the sign-in screen, then the leaderboards
// overlay, open when asked and
// take their keys and touches before any component updates; it tells them when
// their scene goes away. Shares the screens with the games service.
#pragma once

#include <memory>

#include "platform/core/System.h"

namespace bw {

class LeaderboardsOverlay;
class ServerNoticeScreen;
class SignInScreen;

class GamesScreensSystem : public System {
public:
    GamesScreensSystem(std::shared_ptr<SignInScreen> signIn, std::shared_ptr<LeaderboardsOverlay> leaderboards,
                       std::shared_ptr<ServerNoticeScreen> serverNotice = nullptr);

    void OnInput(Engine& engine) override;
    void OnSceneUnloading(Engine& engine, Scene& scene) override;

    // Whether one of the screens is open (the game under it gets no input).
    bool AnyOpen() const;

private:
    std::shared_ptr<SignInScreen> _signIn;
    std::shared_ptr<LeaderboardsOverlay> _leaderboards;
    std::shared_ptr<ServerNoticeScreen> _serverNotice;
};

} // namespace bw
