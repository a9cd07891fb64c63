// Verifier: a bounded pool of worker processes that replay submitted runs headless
// and a bounded queue in front of them. A worker is this program started again with
// --verify-worker: one engine lives in a process at a time, and a replay that crashes
// or hangs its worker cannot take the server down (the worker is started anew and the
// run rejected). Reserve a place before storing a submission: a full queue is known
// before anything is acknowledged.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bw::server {

struct VerifierDef {
    std::string Program{};                  // this program (to start workers)
    std::vector<std::string> ContentDirs{}; // the content versions the server supports
    int Workers = 2;
    size_t QueueCapacity = 1024; // runs waiting or being verified
    double TimeoutSeconds = 30;  // per replay
};

// What a worker found.
struct Verdict {
    bool Played = false; // the replay played to its end
    std::string Code{};  // when not: "malformed", "unknown_content", "too_long", "failed"
    std::string Reason{};
    int64_t Score = 0;
    std::string Board{};
    bool Finished = false; // the replay's last frame is a game over
    std::string StateHash{};
    int64_t Frames = 0;
};

struct VerifyJob {
    int64_t Submission = 0;
    std::vector<uint8_t> Replay{};
};

class Verifier {
public:
    // done runs on a pool thread with each job's verdict.
    Verifier(VerifierDef def, std::function<void(const VerifyJob&, const Verdict&)> done);
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Takes a place in the queue; false when it is full.
    bool Reserve();
    // Gives a reserved place back (the submission could not be stored).
    void Release();
    // Queues a job into a reserved place.
    void Submit(VerifyJob job);
    // Queues a job found pending at start-up, whether or not there is room.
    void Resume(VerifyJob job);
    // Runs waiting or being verified.
    size_t Depth() const;
    // Stops taking jobs, finishes every queued one, stops the workers.
    void Drain();

private:
    struct Worker;
    VerifierDef _def;
    std::function<void(const VerifyJob&, const Verdict&)> _done;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<VerifyJob> _queue;
    size_t _inFlight = 0; // reserved + queued + running
    bool _stopping = false;
    std::vector<std::thread> _threads;

    void Run(int index);
};

// The worker process: reads replays from stdin, writes verdicts to stdout. Returns the exit status.
int RunVerifyWorker(const std::vector<std::string>& contentDirs);

} // namespace bw::server
