/*
 * Takes captured frames and share requests on the game thread and feeds them, in the order they
 * came, to a clip encoder that runs on a worker thread, inside Pump or in a remote encoder. Local
 * work travels as Jobs through one queue, so a share sees the frames accepted before it and none
 * accepted later. Results, errors included, come back through _finished, and callbacks run only in
 * Pump. _mutex guards the queue, the finished list and the spare buffers, and no job runs while it
 * is held. StartService must come before StartRecording and Share; if the remote encoder fails,
 * the same queue takes over with an empty clip.
 */
#include "platform/services/gif/GifRecorder.h"

#include "platform/core/Log.h"
#include "platform/services/gif/GifDownscale.h"
#include "platform/services/gif/GifFileWriter.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

namespace bw {

// One entry of the local queue; only the fields marked for its kind are filled. Reset is a job
// too, so it takes effect after the frames queued ahead of it and before those queued behind it.
struct GifRecorder::Job {
    enum class Kind { Frame, Share, Reset };
    Kind What = Kind::Frame;
    std::vector<uint8_t> Rgba; // Frame: the read-back pixels
    int Width = 0;             // Frame: pixels
    int Height = 0;            // Frame: pixels
    bool BottomUp = false;     // Frame: rows bottom-up (GL read-back)
    GifShareDone Done;         // Share: the caller's callback
    std::string Stem;          // Share: file name without extension
};

namespace {

constexpr const char* NoWindowText = "GIF sharing is not available without a window";

std::string ShareStemNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return GifFileStem(local);
}

// Adds the time since it was made to a total, seconds.
class TimeSpent {
public:
    // Keeps a reference, so the total must outlive this object. The total is a plain double, so
    // only the game thread may time itself this way.
    explicit TimeSpent(double& total) : _total(total) {}
    ~TimeSpent() { _total += std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count(); }
    TimeSpent(const TimeSpent&) = delete;
    TimeSpent& operator=(const TimeSpent&) = delete;

private:
    double& _total;
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

} // namespace

// The asserts vanish when NDEBUG is defined, so callers must keep these ranges themselves. The
// local clip encoder is made even when a remote one is given, because DropRemote may have to
// switch to it later; it stays null only when disabled, and then no job is ever queued to use it.
GifRecorder::GifRecorder(GifRecorderDef def) : _def(std::move(def)) {
    assert(_def.Width > 0 && _def.Width <= 4096 && "GifRecorderDef.Width must be 1..4096 pixels");
    assert(_def.Fps >= 1 && _def.Fps <= 50 && "GifRecorderDef.Fps must be 1..50 (GIF delays are centiseconds)");
    assert(_def.Seconds > 0 && "GifRecorderDef.Seconds must be positive");
    assert(_def.MaxBytes > 0 && "GifRecorderDef.MaxBytes must be positive");
    assert(_def.MaxPendingFrames >= 1 && "GifRecorderDef.MaxPendingFrames must be at least 1");
    _period = 1.0 / _def.Fps;
    if (!_def.Enabled) return;
    _clip = std::make_unique<GifClipEncoder>(ClipDef());
}

GifClipDef GifRecorder::ClipDef() const {
    return {.Width = _def.Width,
            .Fps = _def.Fps,
            .Seconds = _def.Seconds,
            .MaxBytes = _def.MaxBytes,
            .Encoder = _def.Encoder};
}

// _stopping is set under the mutex so the worker cannot check its wait condition, miss the change
// and then sleep through the notification. The join must finish before the members the worker uses
// are destroyed.
GifRecorder::~GifRecorder() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
}

void GifRecorder::StartService() {
    _recording = false;
    if (!_def.Enabled) {
        if (!_serviceStarted) Log::Info("GIF recorder: off without a window; nothing is recorded");
        _serviceStarted = true;
        return;
    }
    // The remote encoder is started on the first call only. Later calls just reset whichever
    // encoder has the clip.
    if (_def.Remote && !_serviceStarted) {
        _remoteOn = _def.Remote->Start(ClipDef());
        if (!_remoteOn) {
            Log::Warning("GIF recorder: the encoder's worker did not start; frames are encoded here");
            _def.Remote.reset();
        }
    }
    _serviceStarted = true;
    if (_remoteOn) _def.Remote->Reset();
    else StartLocalEncoding();
}

// The clip is encoded here: on the worker thread when there is one, else in Pump; from an empty clip.
void GifRecorder::StartLocalEncoding() {
    // The joinable test keeps a repeated StartService from assigning over a running thread, which
    // would terminate the program. The clip is then cleared by a queued job, not directly, because
    // the worker may be using it at this moment.
    if (_def.Worker && !_worker.joinable()) _worker = std::thread(&GifRecorder::Run, this);
    Job reset;
    reset.What = Job::Kind::Reset;
    Post(std::move(reset));
}

// A captured frame's buffer goes back to the capture rather than to the allocator (a few at
// most: the pending frames are bounded).
void GifRecorder::GiveBack(std::vector<uint8_t> rgba) {
    std::lock_guard lock(_mutex);
    // The cap matches the most buffers in use at once: with MaxPendingFrames 2, two frames wait in
    // the queue while a third is being encoded, so three are kept and any further one is freed.
    if (_spare.size() < size_t(_def.MaxPendingFrames) + 1) _spare.push_back(std::move(rgba));
}

void GifRecorder::StartRecording() {
    if (!_def.Enabled) return;
    if (!_serviceStarted) {
        Log::Warning("GIF recorder: StartRecording before StartService; ignored");
        return;
    }
    _recording = true;
    // Minus infinity makes the first frame after a start or resume due at once, whatever the clock
    // reads.
    _nextSlot = -std::numeric_limits<double>::infinity();
    _loggedBehind = false;
}

void GifRecorder::StopRecording() { _recording = false; }

bool GifRecorder::WantsFrame(double unscaledTime) const {
    // The small slack keeps slots computed by repeated addition from missing frames stamped i / Fps.
    return _recording && unscaledTime + 1e-6 >= _nextSlot;
}

std::vector<uint8_t> GifRecorder::TakeBuffer() {
    std::lock_guard lock(_mutex);
    if (_spare.empty()) return {};
    std::vector<uint8_t> b = std::move(_spare.back());
    _spare.pop_back();
    return b;
}

void GifRecorder::SubmitFrame(std::vector<uint8_t> rgba, int width, int height, bool bottomUp, double unscaledTime) {
    if (!WantsFrame(unscaledTime)) return;
    // The product is formed in size_t so that large dimensions do not overflow int. A frame
    // refused here or just below leaves _nextSlot alone, so the next frame offered is still due.
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
        Log::Warning("GIF recorder: SubmitFrame with " + std::to_string(rgba.size()) + " bytes for " +
                     std::to_string(width) + "x" + std::to_string(height) + " RGBA; ignored");
        return;
    }
    if (GifClipSize(width, height, _def.Width).Height > 0xFFFF) {
        Log::Warning("GIF recorder: a " + std::to_string(width) + "x" + std::to_string(height) +
                     " frame is too tall for a GIF; ignored");
        return;
    }
    // Slots follow the capture rate; after a stall of more than one slot they restart from now.
    _nextSlot = (_nextSlot + _period < unscaledTime) ? unscaledTime + _period : _nextSlot + _period;

    bool dropped = false;
    if (_remoteOn) {
        // Here _pendingFrames counts frames sent but not yet answered, and PumpRemote lowers it on
        // each Frame reply. Only the game thread touches it in this mode, so no lock is taken.
        if (_pendingFrames >= _def.MaxPendingFrames) {
            dropped = true;
        } else {
            TimeSpent spent(_gameThreadSeconds);
            _def.Remote->Frame(rgba.data(), width, height, bottomUp);
            ++_pendingFrames;
        }
    } else {
        // This lock ends with the block, before GiveBack takes the same non-recursive mutex.
        std::lock_guard lock(_mutex);
        if (_pendingFrames >= _def.MaxPendingFrames) {
            dropped = true;
        } else {
            Job job;
            job.What = Job::Kind::Frame;
            job.Rgba = std::move(rgba);
            job.Width = width;
            job.Height = height;
            job.BottomUp = bottomUp;
            _jobs.push_back(std::move(job));
            ++_pendingFrames;
        }
    }
    // Copied to the remote encoder, or dropped: the buffer is the capture's again.
    if (_remoteOn || dropped) GiveBack(std::move(rgba));
    if (dropped) {
        _droppedFrames.fetch_add(1);
        if (!_loggedBehind) Log::Info("GIF recorder: the encoder is behind; dropping captured frames");
        _loggedBehind = true;
        return;
    }
    if (!_remoteOn) _wake.notify_one();
}

void GifRecorder::Share(GifShareDone done) {
    if (!_def.Enabled) {
        Log::Info(NoWindowText);
        // Even an immediate failure goes through Finish, so the callback never runs inside Share
        // but in a later Pump.
        Finish(std::move(done), MakeError(ErrorCode::Unavailable, NoWindowText));
        return;
    }
    if (!_serviceStarted) {
        Log::Warning("GIF recorder: Share before StartService; nothing to share");
        Finish(std::move(done), MakeError(ErrorCode::Unavailable, "GIF recorder: the service is not started"));
        return;
    }
    if (_remoteOn) {
        // Replies carry no reference to their request: PumpRemote gives each Shared reply to the
        // oldest waiting callback, so this order must match the order of the Share calls.
        _remoteShares.push_back(std::move(done));
        _def.Remote->Share(_def.OutputDir, ShareStemNow());
        return;
    }
    Job job;
    job.What = Job::Kind::Share;
    job.Done = std::move(done);
    job.Stem = ShareStemNow();
    Post(std::move(job));
}

void GifRecorder::Pump() {
    if (_remoteOn) PumpRemote();
    if (!_def.Worker && !_remoteOn) {
        TimeSpent spent(_gameThreadSeconds);
        RunOneQueued();
    }
    std::vector<std::pair<GifShareDone, Result<std::filesystem::path>>> finished;
    {
        std::lock_guard lock(_mutex);
        // Swapping the list out lets the callbacks run without the mutex. A callback may call
        // Share, which locks it again; a share that fails at once is then delivered by the next
        // Pump.
        finished.swap(_finished);
    }
    for (auto& [done, result] : finished) {
        // Deliver comes first because the callback receives the result by move.
        if (result && _def.Deliver) _def.Deliver(*result);
        if (done) done(std::move(result));
    }
}

void GifRecorder::PumpRemote() {
    for (GifRemoteReply& reply : _def.Remote->Poll()) {
        switch (reply.What) {
        case GifRemoteReply::Kind::Frame:
            if (_pendingFrames > 0) --_pendingFrames;
            if (reply.Ok) _encodedFrames.fetch_add(1);
            break;
        case GifRemoteReply::Kind::Shared: {
            // This break leaves only the switch, so the counters below are still updated from the
            // reply.
            if (_remoteShares.empty()) break;
            GifShareDone done = std::move(_remoteShares.front());
            _remoteShares.pop_front();
            if (reply.File.empty()) Finish(std::move(done), MakeError(reply.Code, reply.Error));
            else Finish(std::move(done), reply.File);
            break;
        }
        // Returning at once drops the rest of the batch and keeps the lines below from overwriting
        // the counters DropRemote has just zeroed.
        case GifRemoteReply::Kind::Failed: DropRemote(reply.Error); return;
        }
        _heldFrames = reply.HeldFrames;
        _clipBytes = reply.ClipBytes;
        if (_clipBytes > _peakClipBytes) _peakClipBytes = _clipBytes.load();
    }
}

// The remote encoder is gone, and the clip with it: the recorder encodes on its own from
// now on, from an empty clip; shares still waiting for it are answered with the failure.
void GifRecorder::DropRemote(const std::string& why) {
    Log::Warning("GIF recorder: the encoder's worker stopped (" + why + "); frames are encoded here from now on");
    _remoteOn = false;
    _def.Remote.reset();
    // Frames sent to the lost encoder will get no reply; left in the count, they would use up
    // MaxPendingFrames for good. This must happen before StartLocalEncoding, after which a worker
    // may change the count under the mutex.
    _pendingFrames = 0;
    _heldFrames = 0;
    _clipBytes = 0;
    while (!_remoteShares.empty()) {
        Finish(std::move(_remoteShares.front()),
               MakeError(ErrorCode::Unavailable, "GIF recorder: the encoder stopped before the clip was written"));
        _remoteShares.pop_front();
    }
    StartLocalEncoding();
}

void GifRecorder::Drain() {
    if (_remoteOn) return;
    if (!_def.Worker) {
        while (RunOneQueued()) {
        }
        return;
    }
    std::unique_lock lock(_mutex);
    // An empty queue is not enough, since the last job may have been taken but still be running;
    // _busy covers that gap. Finished shares still need a Pump to reach their callbacks.
    _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

GifRecorderStats GifRecorder::Stats() const {
    // Each counter is loaded on its own, so the values may come from slightly different moments.
    // The last two are plain game-thread fields, so call this from there.
    return {_heldFrames.load(), _clipBytes.load(), _peakClipBytes.load(), _encodedFrames.load(), _droppedFrames.load(),
            _gameThreadSeconds, _remoteOn};
}

void GifRecorder::Post(Job job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void GifRecorder::Finish(GifShareDone done, Result<std::filesystem::path> result) {
    std::lock_guard lock(_mutex);
    _finished.emplace_back(std::move(done), std::move(result));
}

void GifRecorder::Run() {
    for (;;) {
        Job job;
        bool skip = false;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            // An empty queue after the wait means _stopping is set, so the thread exits only once
            // all queued jobs have been taken.
            if (_jobs.empty()) break;
            job = std::move(_jobs.front());
            _jobs.pop_front();
            // The count drops when a frame is taken, not when it is encoded, so the limit covers
            // waiting frames only. As for skipping at shutdown: with Frame, Share, Frame queued,
            // the first frame is encoded, the share is written and the last frame is skipped.
            if (job.What == Job::Kind::Frame) --_pendingFrames;
            // Shutting down: shares already asked for are still written (with the frames before
            // them); frames after the last share are not worth encoding.
            skip = _stopping && job.What == Job::Kind::Frame &&
                   std::none_of(_jobs.begin(), _jobs.end(), [](const Job& j) { return j.What == Job::Kind::Share; });
            _busy = true;
        }
        if (!skip) RunJob(job);
        // Frees the job's buffer and callback before _busy clears, so the worker holds neither
        // once Drain returns.
        job = Job{};
        {
            std::lock_guard lock(_mutex);
            _busy = false;
        }
        _idle.notify_all();
    }
}

bool GifRecorder::RunOneQueued() {
    Job job;
    {
        std::lock_guard lock(_mutex);
        if (_jobs.empty()) return false;
        job = std::move(_jobs.front());
        _jobs.pop_front();
        if (job.What == Job::Kind::Frame) --_pendingFrames;
    }
    // Runs after the lock is released, because EncodeFrame and WriteShare lock _mutex again
    // through GiveBack and Finish.
    RunJob(job);
    return true;
}

void GifRecorder::RunJob(Job& job) {
    switch (job.What) {
    case Job::Kind::Frame: EncodeFrame(job); break;
    case Job::Kind::Share: WriteShare(job); break;
    case Job::Kind::Reset: _clip->Reset(); break;
    }
    _heldFrames = _clip->HeldFrames();
    _clipBytes = _clip->Bytes();
    // Testing and then storing is enough without a compare-and-swap, since only one thread at a
    // time runs jobs or handles remote replies.
    if (_clipBytes > _peakClipBytes) _peakClipBytes = _clipBytes.load();
}

void GifRecorder::EncodeFrame(Job& job) {
    const bool kept = _clip->AddFrame(job.Rgba.data(), job.Width, job.Height, job.BottomUp);
    // The buffer can be reused as soon as AddFrame returns, whether or not the frame was kept;
    // only kept frames are counted as encoded.
    GiveBack(std::move(job.Rgba));
    job.Rgba = {};
    if (kept) _encodedFrames.fetch_add(1);
}

void GifRecorder::WriteShare(Job& job) { Finish(std::move(job.Done), _clip->Write(_def.OutputDir, job.Stem)); }

} // namespace bw
