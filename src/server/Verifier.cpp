/*
 * Verifies replays in child processes and hands each result to a callback. A job takes a place
 * through Reserve, enters the queue through Submit, and is picked up in Run by a pool thread,
 * which owns one Worker and talks to it over two pipes. _inFlight covers a job from the taking of
 * its place until its callback has returned, so Drain can wait for zero before it stops the
 * threads. _mutex guards the queue, the count and the stop flag; verification and the callback run
 * outside the lock.
 */
#include "server/Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <nlohmann/json.hpp>

#include "server/Log.h"

extern char** environ;

namespace bw::server {
namespace {

// A pipe may accept only part of the data, so this loops until all is written, retrying after a
// signal. A worker that has gone away shows up as false.
bool WriteAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

// One worker process and the pipes to it.
struct Verifier::Worker {
    pid_t Pid = -1;
    int In = -1;  // its stdin
    int Out = -1; // its stdout
    std::string Buffer;

    bool Start(const VerifierDef& def) {
        int toChild[2], fromChild[2];
        // O_CLOEXEC keeps these ends out of children that other pool threads spawn at the same
        // moment. The copies that dup2 makes at 0 and 1 don't carry the flag, so they survive the
        // exec.
        if (pipe2(toChild, O_CLOEXEC) != 0) return false;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // Nothing else of the server (its listening socket, connections, other workers'
        // pipes) may live on in a worker: a killed server must free its port at once.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::vector<std::string> args{def.Program, "--verify-worker"};
        for (const std::string& dir : def.ContentDirs) {
            args.push_back("--content");
            args.push_back(dir);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&Pid, def.Program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The child's ends must be closed here: while the server held the write end of fromChild,
        // reading Out would never report end of file after the worker's death.
        close(toChild[0]);
        close(fromChild[1]);
        if (rc != 0) {
            close(toChild[1]);
            close(fromChild[0]);
            Pid = -1;
            return false;
        }
        In = toChild[1];
        Out = fromChild[0];
        Buffer.clear();
        return true;
    }

    void Stop(bool kill) {
        // Closing In is the polite way to stop: the worker reads end of file and exits by itself,
        // so waitpid returns without a kill. A hung worker needs SIGKILL first, or waitpid would
        // block.
        if (In >= 0) close(In);
        if (Out >= 0) close(Out);
        In = Out = -1;
        if (Pid > 0) {
            if (kill) ::kill(Pid, SIGKILL);
            int status = 0;
            waitpid(Pid, &status, 0);
        }
        Pid = -1;
    }

    // Sends a replay and waits for the verdict line; false when the worker failed or took too long.
    bool Verify(const std::vector<uint8_t>& replay, double timeout, std::string* line) {
        uint32_t n = uint32_t(replay.size());
        // Little-endian whatever the host, as the worker decodes it: 300 bytes are announced as 2C
        // 01 00 00.
        uint8_t header[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        if (!WriteAll(In, header, 4) || !WriteAll(In, replay.data(), replay.size())) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        for (;;) {
            // Looked for before polling, so a line that is already buffered is returned without
            // waiting; bytes after it stay for the next call.
            if (size_t at = Buffer.find('\n'); at != std::string::npos) {
                *line = Buffer.substr(0, at);
                Buffer.erase(0, at + 1);
                return true;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) return false;
            pollfd p{Out, POLLIN, 0};
            // Each wait lasts a second at most, so a zero from poll only means another round; the
            // deadline check above decides when time is up.
            int r = poll(&p, 1, int(std::min<int64_t>(left, 1000)));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0) continue;
            char buf[4096];
            ssize_t got = read(Out, buf, sizeof buf);
            if (got <= 0) return false;
            Buffer.append(buf, size_t(got));
            // Over 1 MiB without a newline counts as a failed worker, which bounds the memory it
            // can take.
            if (Buffer.size() > (1 << 20)) return false;
        }
    }
};

Verifier::Verifier(VerifierDef def, std::function<void(const VerifyJob&, const Verdict&)> done)
    : _def(std::move(def)), _done(std::move(done)) {
    signal(SIGPIPE, SIG_IGN); // a worker that died must not take the server with it
    // A Workers setting of zero or less still gives one thread.
    for (int i = 0; i < std::max(1, _def.Workers); ++i) _threads.emplace_back([this, i] { Run(i); });
}

Verifier::~Verifier() { Drain(); }

bool Verifier::Reserve() {
    std::lock_guard lock(_mutex);
    // Places are counted, not just queued jobs: with a capacity of 1024, 1000 queued, 2 running
    // and 22 reserved jobs leave no room for another.
    if (_stopping || _inFlight >= _def.QueueCapacity) return false;
    ++_inFlight;
    return true;
}

void Verifier::Release() {
    std::lock_guard lock(_mutex);
    if (_inFlight > 0) --_inFlight;
    _idle.notify_all();
}

// Does not raise _inFlight, since Reserve already did; Run lowers it once per job, so a job
// submitted without a place would upset the count.
void Verifier::Submit(VerifyJob job) {
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(job));
    }
    _wake.notify_one();
}

void Verifier::Resume(VerifyJob job) {
    {
        std::lock_guard lock(_mutex);
        // Takes its place without the capacity check, so the count may exceed the capacity;
        // Reserve then refuses until it has fallen below again.
        ++_inFlight;
        _queue.push_back(std::move(job));
    }
    _wake.notify_one();
}

size_t Verifier::Depth() const {
    std::lock_guard lock(_mutex);
    return _inFlight;
}

void Verifier::Drain() {
    {
        std::unique_lock lock(_mutex);
        // Makes a second call harmless, such as the destructor's after an explicit Drain.
        if (_threads.empty()) return;
        // Every reserved place must end in Submit or Release, or this wait never finishes.
        _idle.wait(lock, [this] { return _inFlight == 0; });
        _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
    _threads.clear();
}

void Verifier::Run(int index) {
    Worker worker;
    for (;;) {
        VerifyJob job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) break;
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        Verdict verdict;
        std::string line;
        bool answered = false;
        // The second attempt gets a fresh process, so a job isn't rejected just because the worker
        // had died earlier. A replay that hangs both times waits out the timeout twice, 60 seconds
        // by default.
        for (int attempt = 0; attempt < 2 && !answered; ++attempt) {
            if (worker.Pid < 0 && !worker.Start(_def)) {
                LogLine("error", "verifier: cannot start a worker", {{"worker", index}});
                break;
            }
            answered = worker.Verify(job.Replay, _def.TimeoutSeconds, &line);
            if (!answered) {
                worker.Stop(true);
                LogLine("warning", "verifier: a worker failed or took too long; started anew",
                        {{"worker", index}, {"submission", job.Submission}});
            }
        }
        // With exceptions off, bad text, including the empty line left when no worker answered,
        // gives a discarded value instead of a throw.
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (!answered || parsed.is_discarded() || !parsed.is_object()) {
            verdict.Code = "failed";
            verdict.Reason = "the replay could not be verified";
        } else {
            verdict.Played = parsed.value("played", false);
            verdict.Code = parsed.value("code", "");
            verdict.Reason = parsed.value("reason", "");
            verdict.Score = parsed.value("score", int64_t(0));
            verdict.Board = parsed.value("board", "");
            verdict.Finished = parsed.value("finished", false);
            verdict.StateHash = parsed.value("hash", "");
            verdict.Frames = parsed.value("frames", int64_t(0));
        }
        // An exception leaving the thread function would end the whole process, and the count
        // below must still go down.
        try {
            _done(job, verdict);
        } catch (const std::exception& e) {
            LogLine("error", std::string("verifier: recording a verdict failed: ") + e.what(),
                    {{"submission", job.Submission}});
        }
        {
            std::lock_guard lock(_mutex);
            --_inFlight;
        }
        _idle.notify_all();
    }
    worker.Stop(false);
}

} // namespace bw::server
