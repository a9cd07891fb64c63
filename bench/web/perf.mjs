// Browser performance of the web build, in headless Chromium with SwiftShader at a
// phone's viewport (412 x 915, DPR 2.625, touch), on loopback:
//   - the first frame on the canvas and the first interactive frame (the menu taking
//     taps) after a cold navigation, over several fresh profiles, left alone and with a
//     player tapping from the first frame (a tap skips the splash once the game is loaded);
//   - frame times from requestAnimationFrame timestamps on the menu and in a live run
//     with 100 knives stuck in the wheel (a benchmark build fills the wheel; another
//     build gets whatever knives stick in six seconds of throws);
//   - the GIF recorder during the run: frames encoded, where, and the main thread's share of
//     the time in GIF work (encoding in slices, or copying frames over to the Web Worker);
//   - the wasm heap after the run, and the download before and after the first
//     interactive frame, gzip-compressed.
// Prints one line per figure next to its goal; asserts nothing (figures go in notes,
// never in tests).
//
//   - where the time to the first interactive frame goes: the moments the page and the game
//     mark on the way (User Timing "bw: ..."; ?trace also prints them, with every frame's
//     work, to the console), each a median over the loads left alone;
//   - the scene's render scale (the share of the canvas's pixels it is drawn at) and what a
//     run's frame draws: draw calls, instances, triangles, the UI's calls and quads.
// Usage: node bench/web/perf.mjs [SITE_DIR] [--loads N] [--query ?scale=0.5]
//   (run `npm ci` in tests/web first; --query is added to the page's address: ?scale=1 pins
//   the scene at full size, the default lets the frame times choose it)
//   SITE_DIR defaults to build-web-bench/site when it exists, else build-web/site. The
//   benchmark build:  emcmake cmake -S . -B build-web-bench -C build-web/deps.cmake \
//                       -DCMAKE_BUILD_TYPE=Release -DBW_WEB_ASSETS=$PWD/build/assets -DBW_WEB_BENCH=ON
//                     cmake --build build-web-bench
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const require = createRequire(path.join(root, "tests/web/package.json"));
const { chromium } = require("playwright-core");
const args = process.argv.slice(2);
const loadsAt = args.indexOf("--loads");
const loads = loadsAt >= 0 ? Number(args.splice(loadsAt, 2)[1]) : 3;
const queryAt = args.indexOf("--query");
const query = queryAt >= 0 ? args.splice(queryAt, 2)[1] : "";
const benchSite = path.join(root, "build-web-bench/site");
const site = args[0] || (fs.existsSync(path.join(benchSite, "index.html")) ? benchSite : path.join(root, "build-web/site"));
const chromiumPath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

const server = spawn("python3", [path.join(root, "web/serve.py"), site, "--port", "0", "--quiet"], { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve, reject) => {
  const t = setTimeout(() => reject(new Error("server did not start")), 20000);
  server.stdout.on("data", (d) => { const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(d)); if (m) { clearTimeout(t); resolve(m[1]); } });
});

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const quantile = (xs, p) => { const s = sorted(xs); return s[Math.min(s.length - 1, Math.floor(p * s.length))]; };
const ms = (x) => `${x.toFixed(1)} ms`;
const mb = (x) => `${(x / 1e6).toFixed(2)} MB`;

const profiles = [];
function open() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "bw-perf-"));
  profiles.push(profile);
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath, headless: true,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--no-first-run"],
    ...phone,
  });
}

// A cold load of the page in a fresh profile: visit(page, browser) runs once it has begun to
// navigate; the browser closes after, whatever happens.
async function coldLoad(visit) {
  const browser = await open();
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    await page.goto(url + query);
    return await visit(page, browser);
  } finally {
    await browser.close();
  }
}
const state = (page) => page.evaluate(() => JSON.parse(Module.ccall("bw_web_state", "string", [], [])));
// Gaps between requestAnimationFrame timestamps over a span of milliseconds.
const frameGaps = (page, span) => page.evaluate((span) => new Promise((done) => {
  const times = [];
  const tick = (t) => { times.push(t); if (t - times[0] < span) requestAnimationFrame(tick); else done(times.slice(1).map((x, i) => x - times[i])); };
  requestAnimationFrame(tick);
}), span);
const report = (what, gaps, goal) =>
  console.log(`${what}: median ${ms(quantile(gaps, 0.5))}, p99 ${ms(quantile(gaps, 0.99))} over ${gaps.length} frames (goal ${goal})`);

console.log(`site ${path.relative(root, site)}${query}, Chromium ${execFileSync(chromiumPath, ["--version"], { encoding: "utf8" }).trim()}, load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`);
try {
  // Cold loads: a fresh profile each time (no HTTP cache, no service worker).
  const first = [], ready = [], marks = {};
  let downloads = null;
  for (let i = 0; i < loads; ++i) {
    await coldLoad(async (page) => {
      await page.waitForFunction(() => window.Bladewheel && Bladewheel.ready, null, { timeout: 120000 });
      const t = await page.evaluate(() => ({ first: Bladewheel.firstFrameAt, ready: Bladewheel.readyAt }));
      first.push(t.first);
      ready.push(t.ready);
      for (const [name, at] of await page.evaluate(() => performance.getEntriesByType("mark")
        .filter((m) => m.name.startsWith("bw: ")).map((m) => [m.name.slice(4), m.startTime])))
        (marks[name] = marks[name] || []).push(at);
      if (!downloads) {
        await page.waitForFunction(() => Bladewheel.later.done, null, { timeout: 60000 });
        downloads = await page.evaluate(() => [...performance.getEntriesByType("navigation"), ...performance.getEntriesByType("resource")]
          .map((e) => ({ path: new URL(e.name).pathname, start: e.startTime, before: e.startTime < Bladewheel.readyAt })));
      }
    });
  }
  // The same cold load with a player tapping from the first frame on: the splash gives way
  // to the menu at the first tap once the game behind it has loaded.
  const tapped = [];
  for (let i = 0; i < loads; ++i) {
    await coldLoad(async (page) => {
      await page.waitForFunction(() => window.Bladewheel && Bladewheel.firstFrameAt, null, { timeout: 120000 });
      for (let taps = 0; taps < 600 && !(await page.evaluate(() => Bladewheel.ready)); ++taps) {
        await page.touchscreen.tap(206, 458);
        await page.waitForTimeout(50);
      }
      tapped.push(await page.evaluate(() => Bladewheel.readyAt));
    });
  }
  console.log(`first frame on the canvas (the splash): median ${ms(quantile(first, 0.5))} after navigation [${first.map((x) => x.toFixed(0))}]`);
  console.log(`first interactive frame (the menu): median ${ms(quantile(ready, 0.5))} after navigation [${ready.map((x) => x.toFixed(0))}] (goal 3000 ms; the splash alone is 2.5 s of game time)`);
  const moments = Object.entries(marks).map(([name, at]) => [name, quantile(at, 0.5)]).sort((a, b) => a[1] - b[1]);
  if (moments.length) // a build from before the page marked its moments has none
    console.log(`on the way, left alone (median ms after navigation): ${moments.map(([name, at]) => `${name} ${at.toFixed(0)}`).join(", ")}`);
  console.log(`first interactive frame, tapping from the first frame (a tap skips the splash once the game has loaded): median ${ms(quantile(tapped, 0.5))} after navigation [${tapped.map((x) => x.toFixed(0))}] (goal 3000 ms)`);
  const gz = { before: 0, after: 0 };
  for (const d of downloads) {
    const file = path.join(site, d.path === "/" ? "index.html" : d.path.slice(1));
    if (fs.existsSync(file)) gz[d.before ? "before" : "after"] += zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  }
  console.log(`download, gzip: ${mb(gz.before)} before the first interactive frame (goal 5 MB), ${mb(gz.after)} after it`);

  await coldLoad(async (page, browser) => {
    await page.waitForFunction(() => window.Bladewheel && Bladewheel.ready && Bladewheel.later.done, null, { timeout: 120000 });
    await page.waitForTimeout(1000);
    report("menu frames", await frameGaps(page, 5000), "16.7 ms");

    const cdp = await browser.newCDPSession(page);
    const tap = async (x, y) => {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
      await new Promise((r) => setTimeout(r, 100));
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    };
    const play = await page.evaluate(() => JSON.parse(Module.ccall("bw_web_element", "string", ["string"], ["PlayButton"])));
    await tap(play[0], play[1]);
    await page.waitForFunction(() => JSON.parse(Module.ccall("bw_web_state", "string", [], [])).mode === "Play", null, { timeout: 30000 });
    const canFill = await page.evaluate(() => typeof Module._bw_web_bench_stick_knives === "function");
    let gaps;
    let gifBefore = null;
    const gifNow = async () => ({ ...((await state(page)).gif || {}), at: await page.evaluate(() => performance.now()) });
    if (canFill) {
      await page.evaluate(() => Module._bw_web_bench_stick_knives(100));
      await page.waitForTimeout(2500); // the stuck knives' colliders and tweens go after 2 s
      gifBefore = await gifNow();
      gaps = await frameGaps(page, 10000);
    } else {
      const thrower = setInterval(() => { tap(206, 700).catch(() => {}); }, 300);
      gifBefore = await gifNow();
      gaps = await frameGaps(page, 6000);
      clearInterval(thrower);
    }
    const gifAfter = await gifNow();
    const s = await state(page);
    report(`run frames, ${s.stuck} knives stuck (${s.mode}${canFill ? "" : "; not a benchmark build, so no full wheel"})`, gaps, "median 16.7 ms, p99 33 ms");
    if (s.drawn)
      console.log(`render scale ${s.renderScale}${s.renderScalePinned ? " (pinned)" : " (by frame times)"}, scene ${s.scene.join(" x ")} of ${s.canvas.join(" x ")} px; ` +
        `a run's frame: ${s.drawn.calls} draw calls, ${s.drawn.instances} instances, ${s.drawn.triangles} triangles; UI ${s.drawn.uiCalls} calls, ${s.drawn.uiQuads} quads`);
    if (gifAfter.encoded !== undefined) {
      const span = gifAfter.at - gifBefore.at;
      const main = (gifAfter.mainSeconds - gifBefore.mainSeconds) * 1000;
      const read = (gifAfter.captureSeconds - gifBefore.captureSeconds) * 1000;
      const share = (x) => `${((100 * x) / span).toFixed(1)} %`;
      console.log(`GIF: ${gifAfter.encoded - gifBefore.encoded} frames encoded ${gifAfter.worker ? "in the Web Worker" : "on the main thread"}` +
        ` (${gifAfter.dropped - gifBefore.dropped} dropped) during the run's ${ms(span)}; the main thread's time on it: ` +
        `${ms(main)} (${share(main)}) encoding or handing frames over, ${ms(read)} (${share(read)}) reading ` +
        `${gifAfter.captured - gifBefore.captured} frames back from the GPU`);
    }
    const heap = await page.evaluate(() => HEAP8.length);
    console.log(`wasm heap: ${mb(heap)} after the run (goal at most 256 MB, also the build's limit)`);
  });
} finally {
  server.kill();
  for (const profile of profiles) fs.rmSync(profile, { recursive: true, force: true });
}
