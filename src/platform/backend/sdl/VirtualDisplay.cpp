/*
 * Runs Xvfb as a child process and points this process's environment at it. Start spawns the
 * server with the write end of a pipe, waits on the read end for the display number, then sets the
 * variables; Stop ends the child. A positive _pid marks a server to stop. Start has to come before
 * SDL opens its video, which reads DISPLAY.
 */
#include "platform/backend/sdl/VirtualDisplay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bw {

VirtualDisplay::~VirtualDisplay() { Stop(); }

Result<void> VirtualDisplay::Start(int width, int height) {
    if (Running()) return {};
    int fds[2];
    if (pipe(fds) != 0) return MakeError(ErrorCode::Unavailable, std::string("Xvfb: pipe: ") + std::strerror(errno));
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb",      "-displayfd", fd.c_str(), "-screen",    "0",   screen.c_str(),
                          "-nolisten", "tcp",        "-noreset", "+extension", "GLX", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child needs only the write end, which it inherits under the number given to -displayfd.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, read would not see end of file if Xvfb exited early.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return MakeError(ErrorCode::Unavailable, std::string("cannot start Xvfb: ") + std::strerror(rc));
    }
    _pid = int(pid);
    // Xvfb writes the display number it chose once it is ready.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos) {
        // Each wait lasts up to 15 seconds. A timeout, an error or end of file leaves the loop,
        // and the check below judges what arrived.
        if (poll(&p, 1, 15000) <= 0) break;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        Stop();
        return MakeError(ErrorCode::Unavailable, "Xvfb did not start");
    }
    _display = ":" + number;
    setenv("DISPLAY", _display.c_str(), 1);
    // The final 0 keeps a value already set in the environment, whereas DISPLAY is overwritten.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_VIDEODRIVER", "x11", 0);
    return {};
}

void VirtualDisplay::Stop() {
    if (_pid <= 0) return;
    kill(pid_t(_pid), SIGTERM);
    int status = 0;
    // Blocks until the server has exited and reaps it, so no zombie is left.
    waitpid(pid_t(_pid), &status, 0);
    _pid = 0;
    _display.clear();
}

} // namespace bw
