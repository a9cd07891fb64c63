// ReplayWindow: the desktop's ReplayViewer. Watch saves the replay to the state folder
// and plays it in a window of its own: this program started again with --replay FILE
// (a separate process, because the engine is one per process), which closes when the
// replay ends. One at a time; a finished one is reaped at the next Watch and at exit.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

#include "platform/replay/ReplayViewer.h"

namespace bw::app {

struct ReplayWindowDef {
    std::filesystem::path Program{}; // this program (empty: /proc/self/exe)
    std::filesystem::path Assets{};  // the content folder the game plays
    std::filesystem::path Folder{};  // where the replay file goes (the state folder)
    std::string ContentVersion{};    // the game's; a replay of other content is refused
};

class ReplayWindow final : public ReplayViewer {
public:
    explicit ReplayWindow(ReplayWindowDef def) : _def(std::move(def)) {}
    ~ReplayWindow() override;
    ReplayWindow(const ReplayWindow&) = delete;
    ReplayWindow& operator=(const ReplayWindow&) = delete;

    bool Watch(const Replay& replay) override;
    // Whether a replay window is open.
    bool Showing();

private:
    ReplayWindowDef _def;
    pid_t _child = -1;
};

} // namespace bw::app
