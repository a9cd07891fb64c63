/*
 * Shows a replay by running this program again as a child process. The whole state is _child: a
 * process id until the child is reaped, -1 otherwise. Showing both answers and reaps, so Watch and
 * the destructor call it before they act on _child.
 */
#include "app/ReplayWindow.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "platform/core/Log.h"

extern char** environ;

namespace bw::app {

ReplayWindow::~ReplayWindow() {
    if (!Showing()) return;
    // The game is closing: so does the window it opened.
    kill(_child, SIGTERM);
    // Blocks until the child has ended, so that no zombie is left.
    waitpid(_child, nullptr, 0);
}

bool ReplayWindow::Showing() {
    if (_child <= 0) return false;
    int status = 0;
    // With WNOHANG, 0 means still running; the child's id or an error both end in forgetting it.
    const pid_t done = waitpid(_child, &status, WNOHANG);
    if (done == 0) return true;
    if (done == _child && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        Log::Warning("replay window: the replay could not be shown (status " + std::to_string(WEXITSTATUS(status)) +
                     "; see the log)");
    // The system may reuse a reaped id, and the destructor would then signal a stranger's process.
    _child = -1;
    return false;
}

bool ReplayWindow::Watch(const Replay& replay) {
    // Also keeps watch.bwr from being overwritten under a running child.
    if (Showing()) {
        Log::Info("replay window: a replay is already showing");
        return false;
    }
    if (!_def.ContentVersion.empty() && replay.ContentVersion != _def.ContentVersion) {
        Log::Warning("replay window: that run was played on other content (" + replay.ContentVersion +
                     "); it cannot be shown here");
        return false;
    }
    const std::filesystem::path file = _def.Folder / "watch.bwr";
    if (auto saved = SaveReplay(file, replay); !saved) {
        Log::Warning("replay window: " + saved.GetError().Message);
        return false;
    }
    const std::string program = _def.Program.empty() ? std::string("/proc/self/exe") : _def.Program.string();
    // Arguments go straight to the program, never through a shell.
    std::vector<std::string> args{"bladewheel", "--replay", file.string()};
    if (!_def.Assets.empty()) args.insert(args.end(), {"--assets", _def.Assets.string()});
    std::vector<char*> argv;
    // The pointers lead into args, which must not change before the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    // posix_spawn returns the error number itself rather than setting errno.
    if (const int rc = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ); rc != 0) {
        Log::Warning("replay window: cannot start " + program + ": " + std::strerror(rc));
        return false;
    }
    _child = child;
    Log::Info("replay window: showing the run with score " + std::to_string(replay.Score));
    return true;
}

} // namespace bw::app
