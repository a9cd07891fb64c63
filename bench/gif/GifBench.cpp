// gif_bench: the C++ half of bench/gif/compare.sh.
//   gif_bench scene DIR [--frames N] [--width W] [--height H]
//       renders the synthetic run (BenchScene) into DIR/0000.png ...
//   gif_bench encode DIR OUT.gif [--speed N] [--quality N] [--dither F] [--threshold N] [--threads N] [--width W]
//       feeds every PNG in DIR (in name order) through GifRecorder at 15 fps, shares, moves the file
//       to OUT.gif and prints the timings.
#include "BenchScene.h"

#include "platform/core/Log.h"
#include "platform/services/gif/GifRecorder.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Reads name and value pairs from argv[first] on. A last name without a value is dropped, a
// repeated one keeps its last value, and unknown names are stored but not reported.
std::map<std::string, std::string> Options(int argc, char** argv, int first) {
    std::map<std::string, std::string> options;
    for (int i = first; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    return options;
}

// The fallback applies only when the option is absent; text that is not a number makes stod throw.
// Callers cast to int, so 2.9 becomes 2.
double Number(const std::map<std::string, std::string>& options, const char* name, double fallback) {
    const auto it = options.find(name);
    return it == options.end() ? fallback : std::stod(it->second);
}

int Scene(const fs::path& dir, const std::map<std::string, std::string>& options) {
    const int frames = int(Number(options, "--frames", 150));
    const int width = int(Number(options, "--width", 270));
    const int height = int(Number(options, "--height", 480));
    fs::create_directories(dir);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        // The rate must match the 15 fps that Encode assumes, or the clip plays at the wrong
        // speed.
        const std::vector<uint8_t> rgba = bw::bench::RenderSceneFrame(i, 15.0, width, height);
        char name[32];
        // The zero padding makes name order equal frame order, which Encode's sort relies on; that
        // holds up to 9999.
        std::snprintf(name, sizeof name, "%04d.png", i);
        if (!stbi_write_png((dir / name).c_str(), width, height, 4, rgba.data(), width * 4)) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    std::printf("rendered %d frames of %dx%d in %.1f s\n", frames, width, height, Seconds(start));
    return 0;
}

int Encode(const fs::path& dir, const fs::path& out, const std::map<std::string, std::string>& options) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    // directory_iterator gives no fixed order, so the frames are sorted by name.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no PNG frames in %s\n", dir.c_str());
        return 1;
    }
    struct Frame {
        std::vector<uint8_t> Rgba;
        int Width = 0, Height = 0;
    };
    // All frames are decoded before the clock starts, so reading PNGs does not count as encoding
    // time. The price is that the whole clip is in memory uncompressed.
    std::vector<Frame> frames;
    for (const fs::path& file : files) {
        int w = 0, h = 0, channels = 0;
        // The final 4 makes stb return RGBA whatever the file holds; channels receives the file's
        // own count and is not used.
        stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
        if (!pixels) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        frames.push_back({std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 4), w, h});
        stbi_image_free(pixels);
    }

    bw::GifRecorderDef def;
    def.Width = int(Number(options, "--width", frames[0].Width));
    // The clip length is set to match the input: 150 frames give 10 s.
    def.Seconds = float(frames.size() / 15.0);
    // A directory beside the output keeps the later rename on one file system. For out/a.gif it is
    // out/.gif_bench-a; it is wiped before and after the run, so nothing else may be kept there.
    def.OutputDir = out.parent_path() / (".gif_bench-" + out.stem().string());
    def.Encoder.Speed = int(Number(options, "--speed", def.Encoder.Speed));
    def.Encoder.MaxQuality = int(Number(options, "--quality", def.Encoder.MaxQuality));
    def.Encoder.Dithering = float(Number(options, "--dither", def.Encoder.Dithering));
    def.Encoder.ChangeThreshold = int(Number(options, "--threshold", def.Encoder.ChangeThreshold));
    def.Encoder.Threads = int(Number(options, "--threads", def.Encoder.Threads));
    bw::Log::SetEcho(false);
    fs::remove_all(def.OutputDir);

    bw::GifRecorder recorder(def);
    recorder.StartService();
    recorder.StartRecording();
    recorder.Drain();
    const auto encodeStart = Clock::now();
    for (size_t i = 0; i < frames.size(); ++i) {
        // The pixels are moved out, so frames[i].Rgba must not be read again; the sizes are plain
        // ints and stay valid. Timestamps come from the index, not the clock, so the recorder sees
        // an even 15 fps however long encoding takes.
        recorder.SubmitFrame(std::move(frames[i].Rgba), frames[i].Width, frames[i].Height, false, double(i) / 15.0);
        // Drained after each frame and inside the timed section, so encodeSeconds covers both
        // calls.
        recorder.Drain();
    }
    const double encodeSeconds = Seconds(encodeStart);
    recorder.StopRecording();

    const auto shareStart = Clock::now();
    // Stays empty until the callback fills it. The callback holds a reference to it, so this
    // function must not go on before the loop below has seen a result.
    std::optional<bw::Result<fs::path>> shared;
    recorder.Share([&](bw::Result<fs::path> result) { shared.emplace(std::move(result)); });
    // Drain and Pump are called in turn until the callback has run; a failed share also ends the
    // loop, through its error result.
    while (!shared) {
        recorder.Drain();
        recorder.Pump();
    }
    const double shareSeconds = Seconds(shareStart);
    if (!shared->Ok()) {
        std::fprintf(stderr, "share failed: %s\n", shared->GetError().Message.c_str());
        return 1;
    }
    // The move comes before the directory is removed, so a GIF written there is not deleted with
    // it.
    fs::rename(shared->Value(), out);
    fs::remove_all(def.OutputDir);
    const bw::GifRecorderStats stats = recorder.Stats();
    // The frame count is what the recorder still holds, while the time per frame is averaged over
    // all the frames submitted.
    std::printf("frames %zu encode_s %.3f per_frame_ms %.2f share_s %.3f bytes %ju peak_clip_bytes %zu\n",
                stats.HeldFrames, encodeSeconds, 1000 * encodeSeconds / frames.size(), shareSeconds,
                uintmax_t(fs::file_size(out)), stats.PeakClipBytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The count is checked first, so argv[1] and argv[2] exist when read. Options start after the
    // positional arguments: at 3 here, at 4 for encode. Exit codes are 0 for success, 1 for a
    // failed run and 2 for wrong usage.
    if (argc >= 3 && std::strcmp(argv[1], "scene") == 0) return Scene(argv[2], Options(argc, argv, 3));
    if (argc >= 4 && std::strcmp(argv[1], "encode") == 0) return Encode(argv[2], argv[3], Options(argc, argv, 4));
    std::fprintf(stderr, "usage: gif_bench scene DIR [--frames N] [--width W] [--height H]\n"
                         "       gif_bench encode DIR OUT.gif [--speed N] [--quality N] [--dither F] [--threshold N]"
                         " [--threads N] [--width W]\n");
    return 2;
}
