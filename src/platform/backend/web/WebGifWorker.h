// WebGifWorker: the browser's remote GIF encoder. A Web Worker (web/gif-worker.js) runs the
// clip encoder as a WebAssembly program of its own (bladewheel-gif.js + .wasm, built from the
// same sources as the game's), so encoding takes none of the page's main thread. Each
// captured frame is copied out of the game's memory into a buffer that is transferred to
// the worker, not copied again; a shared clip comes back as the file's bytes, written here
// into the game's files for the share flow to pick up. A worker that fails to load, or fails
// later, is reported through Poll and the recorder encodes on its own.
// Depends on bw_gif's interface and the browser.
#pragma once

#include "platform/services/gif/GifRemoteEncoder.h"

#include <string>

namespace bw {

struct WebGifWorkerDef {
    std::string Script = "gif-worker.js"; // the worker's script, relative to the page
};

class WebGifWorker : public GifRemoteEncoder {
public:
    explicit WebGifWorker(WebGifWorkerDef def = {});
    ~WebGifWorker() override;
    WebGifWorker(const WebGifWorker&) = delete;
    WebGifWorker& operator=(const WebGifWorker&) = delete;

    bool Start(const GifClipDef& def) override;
    void Reset() override;
    void Frame(const uint8_t* rgba, int width, int height, bool bottomUp) override;
    void Share(const std::filesystem::path& folder, const std::string& stem) override;
    std::vector<GifRemoteReply> Poll() override;

private:
    WebGifWorkerDef _def;
    bool _started = false;
};

} // namespace bw
