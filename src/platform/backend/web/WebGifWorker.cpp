/*
 * Hands GIF recording to a Web Worker in the page and collects its answers. Start creates the
 * worker, the other methods post messages to it, and its replies queue up in Module.bwGif until
 * Poll drains them in order. That slot is shared by the whole page, so only one WebGifWorker
 * should be started at a time. Before Start, or after a failure, posts are silently dropped.
 */
#include "platform/backend/web/WebGifWorker.h"

#include <emscripten.h>

#include <cstdlib>

namespace bw {

namespace {

// The page's side of the worker lives in Module.bwGif: the worker and the replies it has
// sent that the recorder has not polled yet.
// clang-format off
EM_JS(int, GifWorkerOpen, (const char* script, int width, int fps, double seconds, double maxBytes, int speed,
                           int maxQuality, double dithering, int changeThreshold), {
    if (typeof Worker === "undefined") return 0;
    const state = { worker: null, replies: [], failed: false };
    try {
        // The constructor can throw, and Start then returns false and may be tried again. A script
        // that fails to load later comes through onerror as a failed reply instead.
        state.worker = new Worker(UTF8ToString(script));
    } catch (e) {
        return 0;
    }
    const fail = (why) => {
        if (state.failed) return;
        state.failed = true;
        state.replies.push({ kind: "failed", error: why });
        try { state.worker.terminate(); } catch (e) {}
    };
    state.worker.onmessage = (e) => {
        if (e.data && e.data.kind === "failed") fail(e.data.error);
        else if (!state.failed) state.replies.push(e.data);
    };
    state.worker.onerror = (e) => {
        e.preventDefault();
        fail(e.message || "the worker's script could not be loaded");
    };
    state.worker.onmessageerror = () => fail("a message could not be read");
    state.worker.postMessage({ kind: "start", width: width, fps: fps, seconds: seconds, maxBytes: maxBytes,
                               speed: speed, maxQuality: maxQuality, dithering: dithering,
                               changeThreshold: changeThreshold });
    Module.bwGif = state;
    return 1;
});
// A zero length sends a message without a picture, and a null folder or stem leaves that field
// out.
EM_JS(void, GifWorkerPost, (const char* kind, const uint8_t* pixels, int length, int width, int height,
                            int bottomUp, const char* folder, const char* stem), {
    const state = Module.bwGif;
    if (!state || state.failed) return;
    const m = { kind: UTF8ToString(kind) };
    const transfer = [];
    if (length > 0) {
        // A copy out of the game's memory, handed to the worker without a second one.
        m.pixels = HEAPU8.slice(pixels, pixels + length).buffer;
        m.width = width;
        m.height = height;
        // The rows are sent in the order they came; the flag tells the worker which end is first.
        m.bottomUp = bottomUp !== 0;
        // Transferring detaches the buffer on this side. That is harmless to the game's memory
        // because slice made a separate one.
        transfer.push(m.pixels);
    }
    if (folder) m.folder = UTF8ToString(folder);
    if (stem) m.stem = UTF8ToString(stem);
    try {
        state.worker.postMessage(m, transfer);
    } catch (e) {
        // A failed post is queued as a reply, so the recorder learns of it from Poll like any
        // other failure.
        state.failed = true;
        state.replies.push({ kind: "failed", error: String(e && e.message || e) });
    }
});
// The oldest reply: its kind (0 none, 1 frame, 2 shared, 3 failed), its numbers in
// out[0..2] (ok, frames held, clip bytes) and its text (a file's path or an error) in a
// string for the caller to free. A shared clip's bytes are written into this program's
// files first, under the first free name in the folder asked for.
EM_JS(int, GifWorkerNext, (double* out, char** text), {
    const state = Module.bwGif;
    if (!state || state.replies.length === 0) return 0;
    const r = state.replies.shift();
    let kind = 0, message = "";
    if (r.kind === "frame") {
        kind = 1;
    } else if (r.kind === "shared") {
        kind = 2;
        if (r.data) {
            try {
                FS.mkdirTree(r.folder);
                let path = r.folder + "/" + r.stem + ".gif";
                // For the stem "clip" the names tried are clip.gif, clip-2.gif, clip-3.gif and so
                // on, so an earlier clip is not overwritten.
                for (let n = 2; FS.analyzePath(path).exists; ++n) path = r.folder + "/" + r.stem + "-" + n + ".gif";
                FS.writeFile(path, new Uint8Array(r.data));
                message = path;
            } catch (e) {
                // Clearing ok makes Poll treat the message as an error and not as a path; code 0
                // leaves the reply's default error code.
                r.ok = false;
                r.code = 0;
                message = "the GIF could not be written in " + r.folder + " (" + (e && e.message || e) + ")";
            }
        } else {
            message = r.error || "the GIF was not written";
        }
    } else {
        // A reply of any other kind counts as a failure too.
        kind = 3;
        message = String(r.error || "the worker stopped");
    }
    HEAPF64[out >> 3] = r.ok ? 1 : 0;
    HEAPF64[(out >> 3) + 1] = r.held || 0;
    HEAPF64[(out >> 3) + 2] = r.bytes || 0;
    HEAPF64[(out >> 3) + 3] = r.code || 0;
    const size = lengthBytesUTF8(message) + 1;
    const p = _malloc(size);
    stringToUTF8(message, p, size);
    HEAP32[text >> 2] = p;
    return kind;
});
// Replies not yet polled are dropped along with the worker.
EM_JS(void, GifWorkerClose, (), {
    const state = Module.bwGif;
    if (!state) return;
    try { state.worker.terminate(); } catch (e) {}
    delete Module.bwGif;
});
// clang-format on

} // namespace

WebGifWorker::WebGifWorker(WebGifWorkerDef def) : _def(std::move(def)) {}

WebGifWorker::~WebGifWorker() {
    if (_started) GifWorkerClose();
}

bool WebGifWorker::Start(const GifClipDef& def) {
    // A second call keeps the running worker and ignores the new def.
    if (_started) return true;
    _started =
        GifWorkerOpen(_def.Script.c_str(), def.Width, def.Fps, def.Seconds, double(def.MaxBytes), def.Encoder.Speed,
                      def.Encoder.MaxQuality, def.Encoder.Dithering, def.Encoder.ChangeThreshold) != 0;
    return _started;
}

void WebGifWorker::Reset() { GifWorkerPost("reset", nullptr, 0, 0, 0, 0, nullptr, nullptr); }

void WebGifWorker::Frame(const uint8_t* rgba, int width, int height, bool bottomUp) {
    // Four bytes a pixel: 540 x 960 is 2,073,600 bytes. They are copied before this returns, so
    // the caller may reuse its buffer at once.
    GifWorkerPost("frame", rgba, width * height * 4, width, height, bottomUp ? 1 : 0, nullptr, nullptr);
}

void WebGifWorker::Share(const std::filesystem::path& folder, const std::string& stem) {
    // Only asks for the clip; the file's path or the error arrives later as a Shared reply from
    // Poll.
    GifWorkerPost("share", nullptr, 0, 0, 0, 0, folder.c_str(), stem.c_str());
}

std::vector<GifRemoteReply> WebGifWorker::Poll() {
    std::vector<GifRemoteReply> replies;
    if (!_started) return replies;
    for (;;) {
        // GifWorkerNext writes four doubles, the last being the error code, so the array must not
        // be shorter.
        double numbers[4] = {0, 0, 0, 0};
        char* text = nullptr;
        const int kind = GifWorkerNext(numbers, &text);
        // With no reply waiting, text is still null and there is nothing to free.
        if (kind == 0) break;
        GifRemoteReply reply;
        reply.What = kind == 1   ? GifRemoteReply::Kind::Frame
                     : kind == 2 ? GifRemoteReply::Kind::Shared
                                 : GifRemoteReply::Kind::Failed;
        reply.Ok = numbers[0] != 0;
        reply.HeldFrames = size_t(numbers[1]);
        reply.ClipBytes = size_t(numbers[2]);
        const std::string message = text ? text : "";
        // GifWorkerNext allocated the string with _malloc; message already holds a copy.
        std::free(text);
        if (reply.What == GifRemoteReply::Kind::Shared && reply.Ok) {
            reply.File = message;
        } else {
            reply.Error = message;
            // Only code 1 is translated; other values keep the reply's default.
            if (numbers[3] == 1) reply.Code = ErrorCode::Unavailable;
        }
        const bool failed = reply.What == GifRemoteReply::Kind::Failed;
        replies.push_back(std::move(reply));
        // Once the worker has failed its later messages are not queued, so there is nothing
        // further to wait for.
        if (failed) break;
    }
    return replies;
}

} // namespace bw
