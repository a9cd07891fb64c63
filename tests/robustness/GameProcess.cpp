/*
 * Runs the game binary as a child process and gathers its stdout, stderr and exit status for tests
 * to judge. The run fills a GameRun, whose line filters rescan the collected text on each call.
 * Content is copied first when a test wants to damage it, and the copy's path goes in through the
 * arguments.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "support/EngineFixture.h"

namespace bw::testing {

namespace fs = std::filesystem;

std::vector<std::string> GameRun::CrashLines() const {
    std::vector<std::string> out;
    std::istringstream in(Output);
    for (std::string line; std::getline(in, line);)
        for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                                 "runtime error:", "Segmentation fault", "terminate called", "Assertion"})
            if (line.find(mark) != std::string::npos) {
                // One entry per line, even when a line holds several marks.
                out.push_back(line);
                break;
            }
    return out;
}

std::vector<std::string> GameRun::ErrorLines() const {
    std::vector<std::string> out;
    std::istringstream in(Output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("error: ", 0) == 0) out.push_back(line);
    return out;
}

fs::path GameBinary() { return BW_GAME_BINARY; }

GameRun RunGameBinary(const std::vector<std::string>& args, int timeoutSeconds) {
    GameRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    const std::string binary = GameBinary().string();
    // Built before the fork; the pointers borrow from binary and args, which outlive the execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execv(binary.c_str(), argv.data());
        // Reached only if execv fails; _exit skips the exit handlers and stdio buffers inherited
        // from the test process.
        _exit(127);
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return run;
    }
    // A silent child must not block the read, or the deadline would never be checked.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    bool exited = false;
    char buffer[4096];
    for (;;) {
        // Emptying the pipe on each pass keeps a talkative child from stalling on a full one.
        ssize_t got;
        while ((got = read(fds[0], buffer, sizeof buffer)) > 0) run.Output.append(buffer, size_t(got));
        if (exited) break;
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true; // drain what is left, then stop
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.Output += "\n[killed after " + std::to_string(timeoutSeconds) + " s]\n";
            exited = true;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(fds[0]);
    // Death by a signal gives -1, so a timeout kill differs from exit status 1.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// dst must already exist and hold none of these files, since nothing is overwritten.
void CopyContent(const fs::path& dst) {
    const fs::path src = BuildAssets();
    for (const auto& entry : fs::directory_iterator(src)) {
        const std::string name = entry.path().filename().string();
        if (name == "CMakeFiles" || name == "Makefile" || name == "cmake_install.cmake") continue;
        fs::copy(entry.path(), dst / name, fs::copy_options::recursive);
    }
}

} // namespace bw::testing
