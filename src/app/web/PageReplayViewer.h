// PageReplayViewer: the browser's ReplayViewer. A page cannot open a second window, so
// Watch plays the replay in place: the page lays a frame over the game that runs this
// build again in replay mode (web/shell.js, WebMain's bw_web_watch, the same ReplaySession
// as the desktop's --replay), and the game is held (paused, as a hidden tab is) until
// the frame is gone; then it goes on exactly where the player left it. One at a time.
#pragma once

#include <functional>
#include <string>

#include "platform/replay/ReplayViewer.h"

namespace bw::app {

struct PageReplayViewerDef {
    std::string ContentVersion{};     // the game's; a replay of other content is refused
    std::function<void(bool)> Hold{}; // holds the game (true) or lets it go (false)
};

class PageReplayViewer final : public ReplayViewer {
public:
    explicit PageReplayViewer(PageReplayViewerDef def) : _def(std::move(def)) {}
    bool Watch(const Replay& replay) override;
    // The page took the frame away (the replay ended, or the player stopped watching).
    void Ended();
    bool Showing() const { return _showing; }

private:
    PageReplayViewerDef _def;
    bool _showing = false;
};

} // namespace bw::app
