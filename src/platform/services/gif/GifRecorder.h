// The GIF recorder service: keeps the last seconds of the run as a small looping GIF that the
// player can share. The renderer offers frames (WantsFrame / SubmitFrame) at the capture rate;
// the clip encoder (GifClipEncoder) downscales each one, encodes it at once into a compressed
// GIF frame with its own palette and keeps it in a bounded ring, so the clip never holds raw
// pixels. The encoder runs on a worker thread owned by the recorder, or in a remote encoder
// (the browser's Web Worker) when one is given, or else one job per Pump on the game thread.
// Share writes the ring out there and reports back on the game thread through Pump. Disabled
// (headless), it captures nothing and shares nothing.
// All public calls come from the game thread; the worker touches only its own state.
#pragma once

#include "platform/core/Result.h"
#include "platform/services/gif/GifClipEncoder.h"
#include "platform/services/gif/GifFrameEncoder.h"
#include "platform/services/gif/GifRemoteEncoder.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bw {

// Whether this build can run the encoder on a thread of its own.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool GifWorkerThreadsAvailable = false;
#else
inline constexpr bool GifWorkerThreadsAvailable = true;
#endif

struct GifRecorderDef {
    int Width = 270;                 // clip width, pixels (1..4096); the height follows the window's aspect
    int Fps = 15;                    // capture rate, frames per second (1..50)
    float Seconds = 10;              // recorded time kept, seconds
    size_t MaxBytes = 16 << 20;      // memory for the held clip (compressed frames and base image), bytes
    std::filesystem::path OutputDir; // where Share writes the file (created when missing)
    bool Enabled = true;             // false without a window: nothing is captured or shared
    int MaxPendingFrames = 2;        // captured frames waiting for the worker; more are dropped
    GifEncoderSettings Encoder;      // palette quality, dithering and change detection
    // false: no worker thread; each Pump runs one queued job (a frame or a share) on the game
    // thread, a slice that keeps the frame's budget. The browser build without threads does this.
    bool Worker = GifWorkerThreadsAvailable;
    // When set, the encoder runs there instead (the browser's Web Worker); one that fails to
    // start or stops later is logged and the recorder goes on as Worker says.
    std::shared_ptr<GifRemoteEncoder> Remote{};
    // Hands each written file on to the platform's share flow (the browser's share sheet or a
    // download), on the game thread in Pump; null: the file stays where it was written.
    std::function<void(const std::filesystem::path&)> Deliver{};
};

// What the worker has done so far; read at any time.
struct GifRecorderStats {
    size_t HeldFrames = 0;    // frames in the clip now
    size_t ClipBytes = 0;     // memory the clip holds now, bytes
    size_t PeakClipBytes = 0; // most memory the clip has held, bytes
    size_t EncodedFrames = 0; // frames encoded since construction
    size_t DroppedFrames = 0; // captured frames dropped because the worker was behind
    double GameThreadSeconds =
        0; // the game thread's time in GIF work: jobs run in Pump, frames sent to a remote encoder
    bool RemoteEncoding = false; // a remote encoder has the clip
};

using GifShareDone = std::function<void(Result<std::filesystem::path>)>;

class GifRecorder {
public:
    explicit GifRecorder(GifRecorderDef def = {});
    // Stops the worker after it has written any share already asked for; undelivered callbacks are dropped.
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // Starts the service (the worker, on first call) and discards any held clip; recording is off.
    void StartService();
    // Starts capturing, or resumes after StopRecording; the clip keeps the newest Seconds of recorded time.
    void StartRecording();
    // Pauses capturing; the clip is kept for Share.
    void StopRecording();
    // Whether frames are being captured.
    bool IsRecording() const { return _recording; }

    // Whether the renderer should read back this frame: recording and a capture slot is due (seconds).
    bool WantsFrame(double unscaledTime) const;
    // A buffer for the next SubmitFrame: one the worker is done with (holding its
    // old pixels, of its old size), or an empty one. Any thread.
    std::vector<uint8_t> TakeBuffer();
    const GifRecorderDef& Def() const { return _def; }
    // Hands a read-back frame (width x height RGBA, rows bottom-up when bottomUp) to the worker; cheap.
    void SubmitFrame(std::vector<uint8_t> rgba, int width, int height, bool bottomUp, double unscaledTime);

    // Writes the clip to OutputDir/bladewheel-YYYYMMDD-HHMMSS.gif on the worker; done runs in a later Pump.
    void Share(GifShareDone done);
    // Delivers finished shares to their callbacks; the engine calls it once per frame on the game thread.
    void Pump();

    // Blocks until the worker has handled everything queued so far (tests and tools; the game
    // never waits). A remote encoder's replies come only through Pump: Drain does not wait for them.
    void Drain();
    // The worker's counters.
    GifRecorderStats Stats() const;

private:
    struct Job;
    void Post(Job job);
    void Run();
    void RunJob(Job& job);
    bool RunOneQueued();
    void EncodeFrame(Job& job);
    void WriteShare(Job& job);
    void Finish(GifShareDone done, Result<std::filesystem::path> result);
    GifClipDef ClipDef() const;
    void StartLocalEncoding();
    void GiveBack(std::vector<uint8_t> rgba);
    void PumpRemote();
    void DropRemote(const std::string& why);

    GifRecorderDef _def;
    double _period = 0;                     // seconds between capture slots
    bool _serviceStarted = false;           // game thread
    bool _recording = false;                // game thread
    double _nextSlot = 0;                   // game thread: unscaled time of the next capture slot, seconds
    bool _loggedBehind = false;             // game thread
    bool _remoteOn = false;                 // game thread: the remote encoder has the clip
    std::deque<GifShareDone> _remoteShares; // game thread: shares sent to the remote encoder, oldest first
    double _gameThreadSeconds = 0;          // game thread

    mutable std::mutex _mutex;
    std::condition_variable _wake; // the worker waits for jobs
    std::condition_variable _idle; // Drain waits for the worker
    std::deque<Job> _jobs;
    int _pendingFrames = 0;
    bool _busy = false;
    bool _stopping = false;
    std::vector<std::pair<GifShareDone, Result<std::filesystem::path>>> _finished;
    std::vector<std::vector<uint8_t>> _spare; // frame buffers the worker is done with, for TakeBuffer
    std::thread _worker;

    // Worker-only state.
    std::unique_ptr<GifClipEncoder> _clip;

    std::atomic<size_t> _heldFrames{0};
    std::atomic<size_t> _clipBytes{0};
    std::atomic<size_t> _peakClipBytes{0};
    std::atomic<size_t> _encodedFrames{0};
    std::atomic<size_t> _droppedFrames{0};
};

} // namespace bw
