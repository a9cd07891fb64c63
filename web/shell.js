// Bladewheel's page: what the game needs from the browser, and what the browser
// needs from the game. Loaded before the game's scripts; defines `Module` (the
// Emscripten runtime's settings) and `Bladewheel`, which the game calls:
//   mountSaves(path)   mount IndexedDB at path, then start the game
//   flushSaves()       write the saves folder back to IndexedDB (after a commit)
//   runChanged(inRun)  a run started or ended: push or drop the back-button entry
//   takeBack()         whether the back gesture was used during a run (once)
//   shareFile(path)    hand a written GIF to the share sheet, or download it
//   firstFrame()       the game's first frame is on the canvas (the splash): the
//                      loading bar goes
//   gameReady()        the first interactive frame: the menu is up (the content that
//                      comes after it, later.json, is fetched then)
//   log(level, text)   a line of the game's log, to the console
//   mark(phase)        a moment of the start (User Timing "bw: phase"; a console line with ?trace)
//   collationOrder(names)  the catalogue's name order (Intl.Collator)
//   watch(bytes)       play a replay file in place: a frame over the game runs this page
//                      in replay mode (?watch) while the game is held
//   watchEnded(score, error)  (replay mode) the replay is over: the frame goes
// The page's ?server=URL sets the leaderboard server (kept in the saves; ?server= with
// nothing forgets it); without one the leaderboards are this device's. ?scale= likewise
// keeps the render scale (a number 0.25..1, or auto: chosen by the frame times).
(function () {
  "use strict";
  const B = (window.Bladewheel = window.Bladewheel || {});
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const fill = document.getElementById("fill");
  const status = document.getElementById("status");
  const notice = document.getElementById("notice");

  B.lines = [];          // the last lines of the game's log
  B.ready = false;       // the menu is up
  B.savesOn = false;     // IndexedDB holds the saves
  B.shares = [];         // what each share did: {name, bytes, how}
  B.notices = [];        // every message shown to the player
  B.startedAt = performance.now();
  const params = new URLSearchParams(location.search);
  // Replay mode: this page is the frame a game laid over itself to show a replay.
  // (A portal's page around this one is of another origin: reading it throws.)
  const parentPage = () => { try { return window.parent !== window ? window.parent.Bladewheel || null : null; } catch (e) { return null; } };
  const watchMode = params.has("watch") && !!(parentPage() || {}).watching;
  B.watchMode = watchMode;

  // Where the start's time goes: a User Timing mark for each moment ("bw: " and the phase,
  // in the browser's performance panel; bench/web/perf.mjs reads them), and with ?trace a
  // console line each in the game's own trace's form (the game adds its phases and frames).
  const tracing = params.has("trace") && params.get("trace") !== "0";
  B.mark = function (phase) {
    try { performance.mark("bw: " + phase); } catch (e) { /* a browser without User Timing */ }
    if (tracing) console.log("startup: " + performance.now().toFixed(1).padStart(7) + " ms  " + phase);
  };
  B.mark("the page runs");

  // Messages
  let noticeTimer = 0;
  B.notice = function (text, seconds) {
    B.notices.push(text);
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { notice.hidden = true; }, (seconds || 6) * 1000);
  };
  B.fatal = function (text) {
    loading.hidden = false;
    fill.style.width = "0";
    status.textContent = "Bladewheel cannot start: " + text;
  };

  // The game's log
  B.log = function (level, text) {
    B.lines.push(text);
    if (B.lines.length > 400) B.lines.splice(0, B.lines.length - 400);
    if (level >= 2) console.error(text);
    else if (level === 1) console.warn(text);
    else console.log(text);
  };

  // Loading bar: the runtime reports "Downloading data... (done/total)"
  function setProgress(fraction, text) {
    const pct = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    fill.style.width = pct + "%";
    loading.setAttribute("aria-valuenow", String(pct));
    status.textContent = (text || "Loading\u2026") + " " + pct + "%";
  }
  let wasmFraction = 0, dataFraction = 0;
  function showProgress() { setProgress(0.5 * wasmFraction + 0.5 * dataFraction); }

  // Saves in IndexedDB
  let syncing = false, syncAgain = false, writeFailed = false;
  B.mountSaves = function (path) {
    B.mark("the game's runtime is up");
    if (watchMode) { startWatching(); return; }
    let mounted = false;
    try {
      if (!window.indexedDB) throw new Error("no IndexedDB");
      FS.mkdirTree(path);
      FS.mount(IDBFS, {}, path);
      mounted = true;
    } catch (e) {
      console.warn("saves: " + e.message);
    }
    const start = (ok) => {
      B.savesOn = ok;
      if (!ok) B.notice("This browser keeps no saves here (private mode or storage blocked): the game runs on its defaults.", 8);
      const server = params.has("server") ? params.get("server").trim() : null;
      // ?scale=0.75 pins the share of the canvas's pixels the scene is drawn at, ?scale=auto
      // lets the game choose it by its frame times (kept in the saves; ?scale= forgets it).
      const scale = params.has("scale") ? params.get("scale").trim() : null;
      B.mark("the saves are read");
      Module.ccall("bw_web_start", null, ["number", "string", "string"], [ok ? 1 : 0, server, scale]);
    };
    if (!mounted) { start(false); return; }
    FS.syncfs(true, (err) => {
      if (err) console.warn("saves: IndexedDB cannot be read (" + (err.message || err) + ")");
      start(!err);
    });
  };
  B.flushSaves = function () {
    if (!B.savesOn) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err && !writeFailed) {
        writeFailed = true;
        B.notice("Saves cannot be written (storage full or blocked): progress from now on is not kept.", 8);
        console.warn("saves: IndexedDB refused the write (" + (err.message || err) + ")");
      }
      if (!err) { writeFailed = false; B.lastFlush = performance.now(); }
      if (syncAgain) { syncAgain = false; B.flushSaves(); }
    });
  };

  // Back during a run acts as Escape; the page is never left by accident
  let runEntry = false, ignorePop = false, backPending = false;
  B.runChanged = function (inRun) {
    if (inRun && !runEntry) {
      history.pushState({ bladewheel: "run" }, "");
      runEntry = true;
    } else if (!inRun && runEntry) {
      // The run ended in the game: take back the entry it pushed, quietly.
      runEntry = false;
      ignorePop = true;
      history.back();
    }
  };
  window.addEventListener("popstate", () => {
    if (ignorePop) { ignorePop = false; return; }
    if (runEntry) { runEntry = false; backPending = true; }
  });
  B.takeBack = function () {
    const b = backPending;
    backPending = false;
    return b;
  };

  // Sharing a GIF: the share sheet where the browser takes files, else a download
  function download(blob, name) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.style.display = "none";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 30000);
  }
  B.shareFile = function (path) {
    let data;
    try {
      data = FS.readFile(path);
      FS.unlink(path);
    } catch (e) {
      console.warn("share: " + path + " cannot be read (" + e.message + ")");
      return;
    }
    const name = path.split("/").pop();
    const blob = new Blob([data], { type: "image/gif" });
    const record = { name: name, bytes: data.length, how: "download" };
    B.shares.push(record);
    let file = null;
    try { file = new File([blob], name, { type: "image/gif" }); } catch (e) { file = null; }
    if (file && navigator.canShare && navigator.share && navigator.canShare({ files: [file] })) {
      record.how = "share";
      navigator.share({ files: [file], title: "Bladewheel" }).catch((err) => {
        if (err && err.name === "AbortError") return; // the player closed the sheet
        record.how = "download";
        download(blob, name);
      });
    } else {
      download(blob, name);
      B.notice("GIF saved to your downloads: " + name);
    }
  };

  // The first frame on the canvas, and the first interactive one
  B.firstFrame = function () {
    B.firstFrameAt = performance.now();
    B.mark("first frame");
    loading.hidden = true;
  };
  B.gameReady = function () {
    B.ready = true;
    B.readyAt = performance.now();
    B.mark("first interactive frame");
    loading.hidden = true;
    window.dispatchEvent(new Event("bladewheel-ready"));
    fetchLater().then(registerWorker);
  };

  // Content that comes after the first frame (the music, listed in later.json):
  //      each file is written over its stand-in in the assets folder and handed to the
  //      game. A failed download is tried again when the browser is back online; until
  //      then the game plays on with the stand-in.
  B.later = { done: false, arrived: [], failed: [] };
  const safePath = (p) => typeof p === "string" && /^[A-Za-z0-9_.-]+(\/[A-Za-z0-9_.-]+)*$/.test(p) && !p.split("/").includes("..");
  function fetchLater() {
    const pending = (list) => list.files.filter((f) => !B.later.arrived.includes(f.path));
    return fetch("later.json")
      .then((r) => { if (!r.ok) throw new Error("later.json: HTTP " + r.status); return r.json(); })
      .then((list) => {
        if (!list || !Array.isArray(list.files) || !list.files.every((f) => f && safePath(f.path)))
          throw new Error("later.json is not a list of content files");
        return Promise.all(pending(list).map((f) =>
          fetch("later/" + f.path)
            .then((r) => { if (!r.ok) throw new Error(f.path + ": HTTP " + r.status); return r.arrayBuffer(); })
            .then((bytes) => {
              FS.writeFile("/assets/" + f.path, new Uint8Array(bytes));
              if (Module.ccall("bw_web_content_arrived", "number", ["string"], [f.path])) B.later.arrived.push(f.path);
              else B.later.failed.push(f.path);
            })));
      })
      .then(() => { B.later.done = true; })
      .catch((e) => {
        console.warn("content after the menu: " + e.message + " (the game plays on without it)");
        window.addEventListener("online", () => { fetchLater(); }, { once: true });
      });
  }

  // Watching a replay in place: the frame over the game, and replay mode inside it
  let watchFrame = null, watchClose = null;
  B.watch = function (bytes) {
    if (watchFrame || watchMode) return false;
    B.watching = { bytes: bytes, startedAt: performance.now() };
    watchFrame = document.createElement("iframe");
    watchFrame.id = "watch";
    watchFrame.title = "Replay";
    watchFrame.src = "index.html?watch=1";
    watchClose = document.createElement("button");
    watchClose.id = "watch-close";
    watchClose.type = "button";
    watchClose.setAttribute("aria-label", "Stop watching");
    watchClose.textContent = "\u2715";
    watchClose.addEventListener("click", () => B.closeWatch(""));
    document.body.appendChild(watchFrame);
    document.body.appendChild(watchClose);
    history.pushState({ bladewheel: "watch" }, "");
    B.watching.entry = true;
    return true;
  };
  // The frame goes and the game goes on (error: why the replay could not be shown).
  B.closeWatch = function (error) {
    if (!watchFrame) return;
    let result = null;
    try { result = watchFrame.contentWindow.Bladewheel.watchResult || null; } catch (e) { result = null; }
    B.lastWatch = result || { score: 0, error: error || "stopped" };
    watchFrame.remove();
    watchClose.remove();
    watchFrame = watchClose = null;
    const entry = B.watching && B.watching.entry;
    B.watched = (B.watched || 0) + 1;
    B.watching = null;
    if (error) B.notice("This run cannot be shown: " + error, 6);
    if (entry) { ignorePop = true; history.back(); }
    Module.ccall("bw_web_watch_ended", null, [], []);
    canvas.focus();
  };
  window.addEventListener("popstate", () => {
    if (watchFrame && B.watching && B.watching.entry) { B.watching.entry = false; B.closeWatch(""); }
  });
  B.watchEnded = function (score, error) {
    B.watchResult = { score: score, error: error };
    // The last moment stays on screen a little before the game comes back.
    const outer = parentPage();
    if (outer && outer.closeWatch) setTimeout(() => outer.closeWatch(error), error ? 0 : 1200);
  };
  function startWatching() {
    loading.hidden = true;
    window.addEventListener("keydown", (e) => {
      const outer = parentPage();
      if (e.key === "Escape" && outer) outer.closeWatch("");
    });
    const bytes = parentPage().watching.bytes;
    const at = Module._malloc(bytes.length);
    (Module.HEAPU8 || HEAPU8).set(bytes, at);
    try {
      Module.ccall("bw_web_watch", null, ["number", "number"], [at, bytes.length]);
    } finally {
      Module._free(at);
    }
  }

  // Collation of the catalogue's names (the game's Collation in the browser)
  let collator = null;
  B.collationOrder = function (names) {
    if (!collator) collator = new Intl.Collator(navigator.language || "en", { usage: "sort", sensitivity: "variant" });
    const order = names.map((_, i) => i);
    // Array.prototype.sort is stable: equal names keep their order.
    order.sort((a, b) => collator.compare(names[a], names[b]));
    return order;
  };

  // Sound starts with the first tap (browsers keep audio off until then)
  function audioContext() { return Module.SDL2 && Module.SDL2.audioContext; }
  function unlockAudio() {
    const ctx = audioContext();
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume();
  }
  for (const type of ["pointerdown", "touchend", "keydown"])
    window.addEventListener(type, unlockAudio, { capture: true, passive: true });

  // A hidden tab is paused (the game stops its clocks; the sound stops here)
  function visibility() {
    const ctx = audioContext();
    if (document.hidden) {
      if (ctx && ctx.state === "running") ctx.suspend();
      B.flushSaves();
    } else if (ctx && ctx.state === "suspended") {
      ctx.resume();
    }
  }
  document.addEventListener("visibilitychange", visibility);
  window.addEventListener("pagehide", () => B.flushSaves());

  // No long-press menu, selection or gestures on the canvas
  for (const type of ["contextmenu", "selectstart", "dragstart", "gesturestart"])
    canvas.addEventListener(type, (e) => e.preventDefault());

  // The runtime's settings
  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
      if (m && Number(m[2]) > 0) {
        const was = dataFraction;
        dataFraction = Number(m[1]) / Number(m[2]);
        if (dataFraction >= 1 && was < 1) B.mark("the content is downloaded");
        showProgress();
      }
    },
    // The game's code, compiled as it downloads (compileWasm, below); instantiated here.
    instantiateWasm: function (imports, done) {
      wasmModule
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => {
          B.mark("the game's code is instantiated");
          done(instance, module);
        }))
        .catch((e) => B.fatal("the game could not be downloaded (" + e.message + ")"));
      return {};
    },
    onAbort: (what) => B.fatal(String(what)),
  };

  // ---- the game's code: fetched from the page's first moment and compiled while it
  //      streams in (served as application/wasm), its bytes counted for the loading bar
  function compileWasm() {
    const progress = (f) => { wasmFraction = f; showProgress(); };
    return fetch("bladewheel.wasm").then((response) => {
      if (!response.ok) throw new Error("bladewheel.wasm: HTTP " + response.status);
      const total = Number(response.headers.get("Content-Length")) || 0;
      if (typeof WebAssembly.compileStreaming !== "function" || !response.body || typeof TransformStream !== "function")
        return response.arrayBuffer().then((bytes) => { progress(1); return WebAssembly.compile(bytes); });
      let got = 0;
      const counted = response.body.pipeThrough(new TransformStream({
        transform(chunk, out) {
          got += chunk.length;
          if (total) progress(Math.min(got / total, 1));
          out.enqueue(chunk);
        },
        flush() { progress(1); },
      }));
      return WebAssembly.compileStreaming(new Response(counted, { headers: { "Content-Type": "application/wasm" } }));
    });
  }
  const wasmModule = compileWasm();
  wasmModule.then(() => B.mark("the game's code is compiled"), () => {}); // a failure is reported when the runtime asks for it

  // The audio context takes a browser 40 ms to make: made while the game's code and content
  // are on their way (once this script and the content's have started their downloads), it is
  // there when the game asks for it, as SDL takes the one in Module.SDL2. Like any, it stays
  // silent until the first tap. Without Web Audio here the game goes without sound, as before.
  setTimeout(() => {
    const sdl = (Module.SDL2 = Module.SDL2 || {});
    if (sdl.audioContext) return; // the game has made its own already
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (Context) sdl.audioContext = new Context();
    } catch (e) {
      // SDL tries again when the game opens its sound, and goes without it if that fails too
    }
  }, 0);

  // Offline: a service worker keeps the build. It is registered once the menu is
  //      up and the content after it has come, so its copy of the build does not
  //      compete with the first download.
  function registerWorker() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext || B.serviceWorker) return;
    navigator.serviceWorker.register("sw.js").then(
      (reg) => { B.serviceWorker = reg; },
      (e) => console.warn("offline play unavailable: " + e.message));
  }
})();
