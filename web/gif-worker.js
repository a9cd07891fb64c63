// The GIF recorder's encoder, off the page's main thread: this Web Worker runs
// bladewheel-gif.js + .wasm (src/app/web/GifWorkerMain.cpp) and answers the game's side
// (src/platform/backend/web/WebGifWorker.cpp) message by message, in order:
//   {kind: "start", width, fps, seconds, maxBytes, speed, maxQuality, dithering, changeThreshold}
//   {kind: "reset"}
//   {kind: "frame", pixels (a transferred ArrayBuffer of RGBA), width, height, bottomUp}
//       -> {kind: "frame", ok, held, bytes}
//   {kind: "share", folder, stem}
//       -> {kind: "shared", ok, folder, stem, data (the file's bytes, transferred), held, bytes}
//          or {kind: "shared", ok: false, code (1: nothing recorded yet), error, held, bytes}
// Anything that goes wrong for good is {kind: "failed", error}: the game encodes on its own then.
// Everything here stays inside one function: the program's script declares globals of its own
// (run, abort, err, ...) that would replace ours.
(function () {
  "use strict";
  let ready = false;
  let stopped = false;
  const waiting = [];

  function fail(why) {
    if (stopped) return;
    stopped = true;
    postMessage({ kind: "failed", error: String(why) });
  }

  function counts() {
    return { held: Module._bw_gif_held(), bytes: Module._bw_gif_bytes() };
  }

  function handle(m) {
    switch (m.kind) {
      case "start":
        if (!Module._bw_gif_start(m.width, m.fps, m.seconds, m.maxBytes, m.speed, m.maxQuality, m.dithering, m.changeThreshold))
          fail("the clip's settings were refused");
        break;
      case "reset":
        Module._bw_gif_reset();
        break;
      case "frame": {
        const pixels = new Uint8Array(m.pixels);
        const at = Module._malloc(pixels.length);
        if (!at) {
          postMessage({ kind: "frame", ok: false, ...counts() });
          break;
        }
        Module.HEAPU8.set(pixels, at);
        const ok = Module._bw_gif_frame(at, m.width, m.height, m.bottomUp ? 1 : 0) !== 0;
        Module._free(at);
        postMessage({ kind: "frame", ok: ok, ...counts() });
        break;
      }
      case "share": {
        const written = Module.ccall("bw_gif_write", "string", ["string", "string"], ["/clips", m.stem]);
        if (written.startsWith("!")) {
          postMessage({ kind: "shared", ok: false, code: Number(written[1]), error: written.slice(3), ...counts() });
          break;
        }
        const data = Module.FS.readFile(written);
        Module.FS.unlink(written);
        postMessage({ kind: "shared", ok: true, folder: m.folder, stem: m.stem, data: data.buffer, ...counts() }, [data.buffer]);
        break;
      }
      default:
        fail("an unknown message: " + m.kind);
    }
  }

  function run(m) {
    if (stopped) return;
    try {
      handle(m);
    } catch (e) {
      fail(e && e.message ? e.message : e);
    }
  }

  self.Module = {
    print: (text) => console.log("GIF worker: " + text),
    printErr: (text) => console.warn("GIF worker: " + text),
    onRuntimeInitialized: () => {
      ready = true;
      while (waiting.length) run(waiting.shift());
    },
    onAbort: (what) => fail("the encoder stopped: " + what),
  };

  self.onmessage = (e) => {
    if (ready) run(e.data);
    else waiting.push(e.data);
  };

  try {
    importScripts("bladewheel-gif.js");
  } catch (e) {
    fail("bladewheel-gif.js could not be loaded: " + (e && e.message ? e.message : e));
  }
})();
