// bladewheel-gif: the GIF recorder's encoder as a program of its own, for the browser's Web
// Worker (web/gif-worker.js drives it; the game's side is bw::WebGifWorker). It holds the
// clip encoder the recorder would run on a thread of its own elsewhere, so the page's main
// thread only copies each small captured frame over. Its files live in its own memory: a
// shared clip is written there, read back by the worker's script and removed.
#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/services/gif/GifClipEncoder.h"

namespace {

std::unique_ptr<bw::GifClipEncoder> g_clip;
std::string g_written; // the last answer of bw_gif_write, kept until the next call

} // namespace

// Starts (or starts again) the encoder for clips of this shape; 0 when a value is out of range.
extern "C" EMSCRIPTEN_KEEPALIVE int bw_gif_start(int width, int fps, double seconds, double maxBytes, int speed,
                                                 int maxQuality, double dithering, int changeThreshold) {
    if (width < 1 || width > 4096 || fps < 1 || fps > 50 || !(seconds > 0) || !(maxBytes >= 1)) return 0;
    bw::GifClipDef def{.Width = width, .Fps = fps, .Seconds = float(seconds), .MaxBytes = size_t(maxBytes)};
    def.Encoder.Speed = speed;
    def.Encoder.MaxQuality = maxQuality;
    def.Encoder.Dithering = float(dithering);
    def.Encoder.ChangeThreshold = changeThreshold;
    g_clip = std::make_unique<bw::GifClipEncoder>(def);
    return 1;
}

// Empties the clip.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_gif_reset() {
    if (g_clip) g_clip->Reset();
}

// Adds one width x height RGBA frame; 1 when it was encoded and kept.
extern "C" EMSCRIPTEN_KEEPALIVE int bw_gif_frame(const uint8_t* rgba, int width, int height, int bottomUp) {
    if (!g_clip || !rgba || width <= 0 || height <= 0 || height > 0xFFFF) return 0;
    return g_clip->AddFrame(rgba, width, height, bottomUp != 0) ? 1 : 0;
}

// Frames held and the clip's memory, bytes.
extern "C" EMSCRIPTEN_KEEPALIVE double bw_gif_held() { return g_clip ? double(g_clip->HeldFrames()) : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE double bw_gif_bytes() { return g_clip ? double(g_clip->Bytes()) : 0; }

// Writes the clip to folder/<stem>.gif: the file's path, or "!<code>:<why>" (code 1: nothing
// has been recorded yet; 2: anything else).
extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_gif_write(const char* folder, const char* stem) {
    if (!g_clip) {
        g_written = "!2:the encoder was not started";
        return g_written.c_str();
    }
    bw::Result<std::filesystem::path> written = g_clip->Write(folder ? folder : "/clips", stem ? stem : "clip");
    if (written) g_written = written->string();
    else
        g_written = std::string(written.GetError().Code == bw::ErrorCode::Unavailable ? "!1:" : "!2:") +
                    written.GetError().Message;
    return g_written.c_str();
}

int main() { return 0; }
