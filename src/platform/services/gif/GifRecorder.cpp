#include "platform/services/gif/GifRecorder.h"

#include "platform/core/Log.h"
#include "platform/services/gif/GifClip.h"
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

} // namespace

GifRecorder::GifRecorder(GifRecorderDef def) : _def(std::move(def)) {
    assert(_def.Width > 0 && _def.Width <= 4096 && "GifRecorderDef.Width must be 1..4096 pixels");
    assert(_def.Fps >= 1 && _def.Fps <= 50 && "GifRecorderDef.Fps must be 1..50 (GIF delays are centiseconds)");
    assert(_def.Seconds > 0 && "GifRecorderDef.Seconds must be positive");
    assert(_def.MaxBytes > 0 && "GifRecorderDef.MaxBytes must be positive");
    assert(_def.MaxPendingFrames >= 1 && "GifRecorderDef.MaxPendingFrames must be at least 1");
    _period = 1.0 / _def.Fps;
    if (!_def.Enabled) return;
    const size_t maxFrames = size_t(std::max(1L, std::lround(double(_def.Seconds) * _def.Fps)));
    _encoder = std::make_unique<GifFrameEncoder>(_def.Encoder);
    _clip = std::make_unique<GifClip>(maxFrames, _def.MaxBytes);
}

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
    if (_def.Worker && !_worker.joinable()) _worker = std::thread(&GifRecorder::Run, this);
    _serviceStarted = true;
    Job reset;
    reset.What = Job::Kind::Reset;
    Post(std::move(reset));
}

void GifRecorder::StartRecording() {
    if (!_def.Enabled) return;
    if (!_serviceStarted) {
        Log::Warning("GIF recorder: StartRecording before StartService; ignored");
        return;
    }
    _recording = true;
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
    {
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
    if (dropped) {
        _droppedFrames.fetch_add(1);
        if (!_loggedBehind) Log::Info("GIF recorder: the encoder is behind; dropping captured frames");
        _loggedBehind = true;
        return;
    }
    _wake.notify_one();
}

void GifRecorder::Share(GifShareDone done) {
    if (!_def.Enabled) {
        Log::Info(NoWindowText);
        Finish(std::move(done), MakeError(ErrorCode::Unavailable, NoWindowText));
        return;
    }
    if (!_serviceStarted) {
        Log::Warning("GIF recorder: Share before StartService; nothing to share");
        Finish(std::move(done), MakeError(ErrorCode::Unavailable, "GIF recorder: the service is not started"));
        return;
    }
    Job job;
    job.What = Job::Kind::Share;
    job.Done = std::move(done);
    job.Stem = ShareStemNow();
    Post(std::move(job));
}

void GifRecorder::Pump() {
    if (!_def.Worker) RunOneQueued();
    std::vector<std::pair<GifShareDone, Result<std::filesystem::path>>> finished;
    {
        std::lock_guard lock(_mutex);
        finished.swap(_finished);
    }
    for (auto& [done, result] : finished) {
        if (result && _def.Deliver) _def.Deliver(*result);
        if (done) done(std::move(result));
    }
}

void GifRecorder::Drain() {
    if (!_def.Worker) {
        while (RunOneQueued()) {
        }
        return;
    }
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
}

GifRecorderStats GifRecorder::Stats() const {
    return {_heldFrames.load(), _clipBytes.load(), _peakClipBytes.load(), _encodedFrames.load(), _droppedFrames.load()};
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
            if (_jobs.empty()) break;
            job = std::move(_jobs.front());
            _jobs.pop_front();
            if (job.What == Job::Kind::Frame) --_pendingFrames;
            // Shutting down: shares already asked for are still written (with the frames before
            // them); frames after the last share are not worth encoding.
            skip = _stopping && job.What == Job::Kind::Frame &&
                   std::none_of(_jobs.begin(), _jobs.end(), [](const Job& j) { return j.What == Job::Kind::Share; });
            _busy = true;
        }
        if (!skip) RunJob(job);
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
    RunJob(job);
    return true;
}

void GifRecorder::RunJob(Job& job) {
    switch (job.What) {
    case Job::Kind::Frame: EncodeFrame(job); break;
    case Job::Kind::Share: WriteShare(job); break;
    case Job::Kind::Reset:
        _clip->Reset(0, 0);
        _encoder->Reset(0, 0);
        break;
    }
    _heldFrames = _clip->FrameCount();
    _clipBytes = _clip->Bytes();
    if (_clipBytes > _peakClipBytes) _peakClipBytes = _clipBytes.load();
}

void GifRecorder::EncodeFrame(Job& job) {
    const GifSize size = GifClipSize(job.Width, job.Height, _def.Width);
    if (size.Width != _clip->Width() || size.Height != _clip->Height()) {
        if (!_clip->Empty()) Log::Info("GIF recorder: the window size changed; the clip starts again");
        _clip->Reset(size.Width, size.Height);
        _encoder->Reset(size.Width, size.Height);
    }
    _scaled.resize(size_t(size.Width) * size.Height * 4);
    GifDownscale(job.Rgba.data(), job.Width, job.Height, job.BottomUp, _scaled.data(), size.Width, size.Height);
    {
        // Back to the capture for the next frame (a few at most: the pending frames are bounded).
        std::lock_guard lock(_mutex);
        if (_spare.size() < size_t(_def.MaxPendingFrames) + 1) _spare.push_back(std::move(job.Rgba));
    }
    job.Rgba = {};

    Result<GifEncodedFrame> frame = _encoder->Encode(_scaled.data());
    Result<void> pushed = frame ? _clip->Push(std::move(*frame)) : Result<void>(frame.GetError());
    if (!pushed) {
        Log::Error(pushed.GetError().Message + "; the clip starts again");
        _clip->Reset(size.Width, size.Height);
        _encoder->Reset(size.Width, size.Height);
        return;
    }
    _encodedFrames.fetch_add(1);
}

void GifRecorder::WriteShare(Job& job) {
    if (_clip->Empty()) {
        Log::Info("GIF recorder: nothing has been recorded yet; no file written");
        Finish(std::move(job.Done), MakeError(ErrorCode::Unavailable, "GIF recorder: nothing has been recorded yet"));
        return;
    }
    std::unique_ptr<GifEncodedFrame> first;
    if (_clip->HasBase()) {
        // The held frames begin mid-stream: the file opens with the whole picture instead.
        Result<std::vector<uint8_t>> image = _clip->FirstImage();
        Result<GifEncodedFrame> whole =
            image ? _encoder->EncodeFull(image->data()) : Result<GifEncodedFrame>(image.GetError());
        if (!whole) {
            Log::Error(whole.GetError().Message);
            Finish(std::move(job.Done), whole.GetError());
            return;
        }
        first = std::make_unique<GifEncodedFrame>(std::move(*whole));
    }
    GifFileContent content;
    content.Width = _clip->Width();
    content.Height = _clip->Height();
    content.Fps = _def.Fps;
    content.First = first.get();
    content.Frames = &_clip->Frames();
    Result<std::filesystem::path> written = GifWriteFile(content, _def.OutputDir, job.Stem);
    if (written) Log::Info("GIF saved to " + written->string());
    else Log::Warning("GIF recorder: " + written.GetError().Message);
    Finish(std::move(job.Done), std::move(written));
}

} // namespace bw
