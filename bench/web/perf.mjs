// Browser performance of the web build, in headless Chromium with SwiftShader at a
// phone's viewport (412 x 915, DPR 2.625): the first interactive frame after a
// cold navigation on loopback, frame times from requestAnimationFrame on the menu
// and during a live run (knives thrown every 300 ms), and the wasm heap. Prints one
// line per figure; asserts nothing (figures go in notes, never in tests).
//
// Usage: node bench/web/perf.mjs [SITE_DIR]   (run `npm ci` in tests/web first)
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const require = createRequire(path.join(root, "tests/web/package.json"));
const { chromium } = require("playwright-core");
const site = process.argv[2] || path.join(root, "build-web/site");
const chromiumPath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();

const server = spawn("python3", [path.join(root, "web/serve.py"), site, "--port", "0", "--quiet"], { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve, reject) => {
  const t = setTimeout(() => reject(new Error("server did not start")), 20000);
  server.stdout.on("data", (d) => { const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(d)); if (m) { clearTimeout(t); resolve(m[1]); } });
});

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { n: s.length, median: q(0.5), p99: q(0.99) };
};
const fmt = (x) => x.toFixed(1);

const browser = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(os.tmpdir(), "bw-perf-")), {
  executablePath: chromiumPath, headless: true,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-first-run"],
  viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true,
});
try {
  const page = browser.pages()[0] || (await browser.newPage());
  await page.goto(url);
  await page.waitForFunction(() => window.Bladewheel && Bladewheel.ready, null, { timeout: 120000 });
  const ready = await page.evaluate(() => Bladewheel.readyAt);
  console.log(`first interactive frame: ${fmt(ready)} ms after navigation (cold cache)`);

  const frames = (ms) => page.evaluate((ms) => new Promise((done) => {
    const times = [];
    const tick = (t) => { times.push(t); if (t - times[0] < ms) requestAnimationFrame(tick); else done(times); };
    requestAnimationFrame(tick);
  }), ms);
  const gaps = (ts) => ts.slice(1).map((t, i) => t - ts[i]);
  let s = stats(gaps(await frames(5000)));
  console.log(`menu frames: median ${fmt(s.median)} ms, p99 ${fmt(s.p99)} ms over ${s.n}`);

  const play = await page.evaluate(() => JSON.parse(Module.ccall("bw_web_element", "string", ["string"], ["PlayButton"])));
  const cdp = await browser.newCDPSession(page);
  const tap = async (x, y) => {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  };
  await tap(play[0], play[1]);
  await page.waitForFunction(() => JSON.parse(Module.ccall("bw_web_state", "string", [], [])).mode === "Play", null, { timeout: 30000 });
  const thrower = setInterval(() => { tap(206, 700).catch(() => {}); }, 300);
  s = stats(gaps(await frames(6000)));
  clearInterval(thrower);
  const st = await page.evaluate(() => JSON.parse(Module.ccall("bw_web_state", "string", [], [])));
  console.log(`run frames: median ${fmt(s.median)} ms, p99 ${fmt(s.p99)} ms over ${s.n} (${st.stuck} knives stuck, ${st.mode})`);
  const heap = await page.evaluate(() => Module.HEAP8 ? Module.HEAP8.length : (typeof HEAP8 !== "undefined" ? HEAP8.length : 0));
  console.log(`wasm heap: ${fmt(heap / 1048576)} MB`);
  for (const f of ["bladewheel.wasm", "content.data", "bladewheel.js", "content.js"]) {
    const raw = fs.readFileSync(path.join(site, f));
    const gz = (await import("node:zlib")).gzipSync(raw, { level: 9 }).length;
    console.log(`${f}: ${fmt(raw.length / 1048576)} MB, gzip ${fmt(gz / 1048576)} MB`);
  }
} finally {
  await browser.close();
  server.kill();
}
