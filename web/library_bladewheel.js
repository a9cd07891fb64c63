// Runtime helpers the browser build needs from Emscripten's own JavaScript
// library: SDL's WebAudio code calls autoResumeAudioContext and dynCall (the
// toolchain's SDL port would list them; this SDL is built from Debian's source).
//
// The game's HTTP requests (src/platform/net/FetchHttpTransport.cpp): bw_fetch_start
// sends one with fetch (CORS, no credentials, nothing cached), bounded by its timeout
// through an AbortController, and hands the answer to bw_web_http_done once it is in:
// status 0 with the reason when none came. bw_fetch_abort ends one the game no longer
// waits for; its answer is never handed back.
mergeInto(LibraryManager.library, {
  bw_runtime_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  bw_runtime_helpers: function () {},

  $BwFetch: { live: {}, maxBody: 8 << 20 },

  bw_fetch_start__deps: ["$BwFetch"],
  bw_fetch_start: function (id, method, url, headersJson, body, bodyLength, timeoutMs) {
    const controller = new AbortController();
    const entry = { controller: controller, timedOut: false, timer: 0 };
    BwFetch.live[id] = entry;
    const init = {
      method: UTF8ToString(method),
      headers: JSON.parse(UTF8ToString(headersJson)),
      mode: "cors",
      credentials: "omit",
      cache: "no-store",
      redirect: "follow",
      signal: controller.signal,
    };
    if (bodyLength > 0) init.body = HEAPU8.slice(body, body + bodyLength);
    const target = UTF8ToString(url);
    entry.timer = setTimeout(function () {
      entry.timedOut = true;
      controller.abort();
    }, Math.max(1, timeoutMs));
    const finish = function (status, retryAfter, bytes, error) {
      clearTimeout(entry.timer);
      if (BwFetch.live[id] !== entry) return; // aborted by the game: nobody waits for it
      delete BwFetch.live[id];
      const size = bytes ? bytes.length : 0;
      const bodyPtr = size > 0 ? _malloc(size) : 0;
      if (size > 0) HEAPU8.set(bytes, bodyPtr);
      const errorSize = lengthBytesUTF8(error) + 1;
      const errorPtr = _malloc(errorSize);
      stringToUTF8(error, errorPtr, errorSize);
      try {
        _bw_web_http_done(id, status, retryAfter, bodyPtr, size, errorPtr);
      } finally {
        if (bodyPtr) _free(bodyPtr);
        _free(errorPtr);
      }
    };
    // Retry-After in seconds or as a date (the server sends seconds; a proxy may send a date).
    const retryAfterOf = function (response) {
      const text = response.headers.get("Retry-After");
      if (!text) return 0;
      if (/^\s*\d+\s*$/.test(text)) return Math.min(86400, parseInt(text, 10));
      const at = Date.parse(text);
      return isNaN(at) ? 0 : Math.max(0, Math.min(86400, Math.ceil((at - Date.now()) / 1000)));
    };
    fetch(target, init)
      .then(function (response) {
        const retryAfter = retryAfterOf(response);
        return response.arrayBuffer().then(function (buffer) {
          if (buffer.byteLength > BwFetch.maxBody) finish(0, 0, null, "the answer is larger than any the server sends");
          else finish(response.status, retryAfter, new Uint8Array(buffer), "");
        });
      })
      .catch(function (e) {
        if (entry.timedOut) finish(0, 0, null, "no answer in " + (timeoutMs / 1000) + " s");
        else finish(0, 0, null, "no answer: " + (e && e.message ? e.message : String(e)));
      });
  },

  bw_fetch_abort__deps: ["$BwFetch"],
  bw_fetch_abort: function (id) {
    const entry = BwFetch.live[id];
    if (!entry) return;
    delete BwFetch.live[id];
    clearTimeout(entry.timer);
    entry.controller.abort();
  },
});
