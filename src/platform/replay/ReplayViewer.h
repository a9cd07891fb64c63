// ReplayViewer: shows the player a replay ("Watch" on the game-over card, a row of the
// online leaderboards). The app provides one (engine.Provide<ReplayViewer>) where it can
// show replays; the game offers Watch only when there is one. Game thread only.
#pragma once

#include "platform/replay/Replay.h"

namespace bw {

class ReplayViewer {
public:
    virtual ~ReplayViewer() = default;
    // Starts showing `replay`; false (logged) when it cannot be shown now.
    virtual bool Watch(const Replay& replay) = 0;
};

} // namespace bw
