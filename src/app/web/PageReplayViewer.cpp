/*
 * Encodes a replay, hands it to the page's script and holds the game while it is shown. Watch sets
 * _showing once the page accepts and Ended clears it, so the calls to Hold come in pairs.
 */
#include "app/web/PageReplayViewer.h"

#include <emscripten.h>

#include "platform/core/Log.h"

namespace bw::app {
namespace {

// clang-format off
EM_JS(void, PageNotice, (const char* text), { Bladewheel.notice(UTF8ToString(text), 6); });
// slice copies the bytes out of the program's memory, so the page's copy outlives the vector that
// Watch frees on return.
EM_JS(int, PageWatch, (const uint8_t* bytes, int length), {
    return Bladewheel.watch(HEAPU8.slice(bytes, bytes + length)) ? 1 : 0;
});
// clang-format on

} // namespace

bool PageReplayViewer::Watch(const Replay& replay) {
    if (_showing) {
        Log::Info("replay: one is already being watched");
        return false;
    }
    if (replay.ContentVersion != _def.ContentVersion) {
        Log::Warning("replay: it was played on content " + replay.ContentVersion + ", not on this game's (" +
                     _def.ContentVersion + ")");
        PageNotice("This run was played on another version of the game and cannot be shown here.");
        return false;
    }
    const std::vector<uint8_t> bytes = EncodeReplay(replay);
    if (!PageWatch(bytes.data(), int(bytes.size()))) {
        Log::Warning("replay: the page cannot show it");
        return false;
    }
    // Set only after the page has accepted, so a refusal leaves the game running.
    _showing = true;
    if (_def.Hold) _def.Hold(true);
    Log::Info("replay: watching a run of score " + std::to_string(replay.Score));
    return true;
}

void PageReplayViewer::Ended() {
    // A second call, or one with no replay showing, must not release a hold that Watch never took.
    if (!_showing) return;
    _showing = false;
    if (_def.Hold) _def.Hold(false);
    Log::Info("replay: back to the game");
}

} // namespace bw::app
