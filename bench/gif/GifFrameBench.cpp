// Per-frame costs of the GIF recorder: what SubmitFrame costs the game thread, the
// downscale and the encode of one frame of the synthetic run on the worker.
#include "BenchScene.h"

#include "platform/core/Log.h"
#include "platform/services/gif/GifDownscale.h"
#include "platform/services/gif/GifFrameEncoder.h"
#include "platform/services/gif/GifRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

const std::vector<std::vector<uint8_t>>& SceneFrames() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < 30; ++i) out.push_back(bw::bench::RenderSceneFrame(i, 15.0, 270, 480));
        return out;
    }();
    return frames;
}

void BM_SubmitFrame(benchmark::State& state) {
    bw::Log::SetEcho(false);
    bw::GifRecorderDef def;
    def.OutputDir = std::filesystem::temp_directory_path() / "bw-gif-bench";
    bw::GifRecorder recorder(def);
    recorder.StartService();
    recorder.StartRecording();
    const std::vector<uint8_t> source(size_t(540) * 960 * 4, 128);
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<uint8_t> rgba = source;
        recorder.Drain();
        state.ResumeTiming();
        recorder.SubmitFrame(std::move(rgba), 540, 960, true, frame++ / 15.0);
    }
    recorder.Drain();
}
BENCHMARK(BM_SubmitFrame)->Unit(benchmark::kMicrosecond);

void BM_DownscaleHalf(benchmark::State& state) {
    const std::vector<uint8_t> source(size_t(540) * 960 * 4, 99);
    std::vector<uint8_t> out(size_t(270) * 480 * 4);
    for (auto _ : state) {
        bw::GifDownscale(source.data(), 540, 960, true, out.data(), 270, 480);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DownscaleHalf)->Unit(benchmark::kMillisecond);

void BM_EncodeSceneFrame(benchmark::State& state) {
    const auto& frames = SceneFrames();
    bw::GifFrameEncoder encoder;
    encoder.Reset(270, 480);
    size_t i = 0, bytes = 0;
    for (auto _ : state) {
        auto frame = encoder.Encode(frames[i++ % frames.size()].data());
        bytes += frame.Ok() ? frame->Block.size() : 0;
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(BM_EncodeSceneFrame)->Unit(benchmark::kMillisecond);

// The worker's whole cost per captured 540x960 frame once the ring is full: downscale, encode,
// and drawing the dropped frame onto the clip's base image.
void BM_RecorderFrameWithFullRing(benchmark::State& state) {
    bw::Log::SetEcho(false);
    std::vector<std::vector<uint8_t>> large;
    for (const auto& frame : SceneFrames()) {
        std::vector<uint8_t> big(size_t(540) * 960 * 4);
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x)
                std::copy_n(frame.data() + (size_t(y / 2) * 270 + x / 2) * 4, 4,
                            big.data() + (size_t(y) * 540 + x) * 4);
        large.push_back(std::move(big));
    }
    bw::GifRecorderDef def;
    def.Seconds = 1;
    def.OutputDir = std::filesystem::temp_directory_path() / "bw-gif-bench";
    bw::GifRecorder recorder(def);
    recorder.StartService();
    recorder.StartRecording();
    int frame = 0;
    for (auto _ : state) {
        recorder.SubmitFrame(large[size_t(frame) % large.size()], 540, 960, false, frame / 15.0);
        ++frame;
        recorder.Drain();
    }
    state.counters["clip_bytes"] = benchmark::Counter(double(recorder.Stats().ClipBytes));
}
BENCHMARK(BM_RecorderFrameWithFullRing)->Unit(benchmark::kMillisecond);

// Share latency, from the call to the callback, for a full 10 s clip whose first frame has to
// be rebuilt from the base image (frames were dropped); includes writing and syncing the file.
void BM_ShareFullClip(benchmark::State& state) {
    bw::Log::SetEcho(false);
    const auto dir = std::filesystem::temp_directory_path() / "bw-gif-bench-share";
    bw::GifRecorderDef def;
    def.OutputDir = dir;
    bw::GifRecorder recorder(def);
    recorder.StartService();
    recorder.StartRecording();
    const auto& frames = SceneFrames();
    for (int i = 0; i < 200; ++i) {
        recorder.SubmitFrame(frames[size_t(i) % frames.size()], 270, 480, false, i / 15.0);
        recorder.Drain();
    }
    size_t bytes = 0;
    for (auto _ : state) {
        bool done = false;
        recorder.Share([&](bw::Result<std::filesystem::path> result) {
            done = true;
            if (result.Ok()) bytes = std::filesystem::file_size(*result);
        });
        while (!done) {
            recorder.Drain();
            recorder.Pump();
        }
    }
    state.counters["file_bytes"] = benchmark::Counter(double(bytes));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ShareFullClip)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
