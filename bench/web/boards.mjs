// A leaderboards read in the browser, from the tap to the screen: the web build in
// headless Chromium with SwiftShader at a phone's viewport (412 x 915, DPR 2.625,
// touch) against a bladewheel-server on loopback (a scratch SQLite file), next to the
// same read from this device's own boards (no server). For each read: the time from
// the finger's lift to the frame that shows the screen, the game frames in between
// (the figure that carries over to a phone, where a frame is 16.7 ms and SwiftShader's
// are many times that), and when the read's requests ran. Asserts nothing.
//
// Usage: node bench/web/boards.mjs [SITE_DIR] [--reads N]   (run `npm ci` in tests/web first)
//   SITE_DIR defaults to build-web/site; the server is build/bladewheel-server on the
//   content build/assets (BW_SERVER_PROGRAM, BW_SERVER_CONTENT to change).
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const require = createRequire(path.join(root, "tests/web/package.json"));
const { chromium } = require("playwright-core");
const args = process.argv.slice(2);
const readsAt = args.indexOf("--reads");
const reads = readsAt >= 0 ? Number(args.splice(readsAt, 2)[1]) : 7;
const site = args[0] || path.join(root, "build-web/site");
const serverProgram = process.env.BW_SERVER_PROGRAM || path.join(root, "build/bladewheel-server");
const serverContent = process.env.BW_SERVER_CONTENT || path.join(root, "build/assets");
const chromiumPath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "bw-boards-"));
const children = [];

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.once("error", reject);
  probe.listen(0, "127.0.0.1", () => { const { port } = probe.address(); probe.close(() => resolve(port)); });
});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const web = spawn("python3", [path.join(root, "web/serve.py"), site, "--port", "0", "--quiet"], { stdio: ["ignore", "pipe", "inherit"] });
children.push(web);
const url = await new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error("serve.py did not start in 20 s")), 20000);
  web.stdout.on("data", (c) => { const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(c)); if (m) { clearTimeout(timer); resolve(m[0]); } });
});
const port = await freePort();
const boards = spawn(serverProgram, ["--listen", `127.0.0.1:${port}`, "--db", path.join(scratch, "boards.db"),
  "--content", serverContent, "--workers", "1", "--cors-origin", new URL(url).origin], { stdio: "ignore" });
children.push(boards);
const base = `http://127.0.0.1:${port}`;
for (let i = 0; ; ++i) {
  try { if ((await fetch(base + "/healthz")).status === 200) break; } catch { /* not yet */ }
  if (i > 200) throw new Error("bladewheel-server did not answer in 20 s");
  await new Promise((r) => setTimeout(r, 100));
}

const call = (page, fn, ...a) => page.evaluate(({ fn, a }) => JSON.parse(Module.ccall(fn, "string", a.map(() => "string"), a)), { fn, a });
async function touch(page, name) {
  const at = await call(page, "bw_web_element", name);
  if (!at) throw new Error(`no ${name} on screen`);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: at[0], y: at[1], id: 1 }] });
  await page.waitForTimeout(60);
  // The clock starts as the finger lifts: that is when the button acts.
  const lift = await page.evaluate(() => [performance.now(), JSON.parse(Module.ccall("bw_web_state", "string", [], [])).frames]);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
  return lift;
}
const untilShown = (page, name) => page.waitForFunction((n) => JSON.parse(Module.ccall("bw_web_element", "string", ["string"], [n])), name, { timeout: 30000 });

// Opens the leaderboards `reads` times; each read's figures.
async function measure(page) {
  const out = [];
  for (let i = 0; i < reads; ++i) {
    const [t0, f0] = await touch(page, "LeaderboardButton");
    const r = await page.evaluate(({ t0, f0 }) => new Promise((resolve) => {
      const look = () => {
        if (!JSON.parse(Module.ccall("bw_web_element", "string", ["string"], ["LeaderboardsCloseButton"]))) { requestAnimationFrame(look); return; }
        const api = performance.getEntriesByType("resource").filter((e) => /\/v1\/boards\//.test(e.name) && e.startTime >= t0);
        resolve({ ms: performance.now() - t0, frames: JSON.parse(Module.ccall("bw_web_state", "string", [], [])).frames - f0,
          requests: api.length, start: api.length ? Math.min(...api.map((e) => e.startTime)) - t0 : 0,
          end: api.length ? Math.max(...api.map((e) => e.responseEnd)) - t0 : 0 });
      };
      look();
    }), { t0, f0 });
    out.push(r);
    await page.waitForTimeout(300);
    await touch(page, "LeaderboardsCloseButton");
    await page.waitForTimeout(500);
  }
  return out;
}

async function session(query) {
  const browser = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(scratch, "profile-")), {
    executablePath: chromiumPath, headless: true,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking", "--no-first-run"],
    ...phone,
  });
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    await page.goto(url + query, { waitUntil: "load", timeout: 60000 });
    await page.waitForFunction(() => window.Bladewheel && Bladewheel.ready, null, { timeout: 90000 });
    // Signed in first (the first tap asks for a name), so every read is a plain read.
    await touch(page, "LeaderboardButton");
    await untilShown(page, "SignInOkButton");
    await page.focus("#canvas");
    await page.waitForTimeout(300);
    await page.keyboard.type("Bench", { delay: 50 });
    await touch(page, "SignInOkButton");
    await untilShown(page, "LeaderboardsCloseButton");
    await touch(page, "LeaderboardsCloseButton");
    await page.waitForTimeout(800);
    return await measure(page);
  } finally {
    await browser.close();
  }
}

function report(what, rs) {
  const line = `${what}: median ${median(rs.map((r) => r.ms)).toFixed(0)} ms, ${median(rs.map((r) => r.frames))} game frames` +
    ` (${(median(rs.map((r) => r.ms / Math.max(1, r.frames)))).toFixed(0)} ms a frame here) over ${rs.length} reads`;
  const api = rs.filter((r) => r.requests > 0);
  console.log(api.length ? `${line}; ${median(api.map((r) => r.requests))} requests, from ${median(api.map((r) => r.start)).toFixed(0)}` +
    ` to ${median(api.map((r) => r.end)).toFixed(0)} ms after the lift` : line);
}

try {
  console.log(`site ${path.relative(root, site)}, ${reads} reads each, load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`);
  report("leaderboards from the server, lift to screen", await session(`?server=${encodeURIComponent(base)}`));
  report("leaderboards from this device (no server), lift to screen", await session(""));
} finally {
  for (const c of children) c.kill("SIGTERM");
  fs.rmSync(scratch, { recursive: true, force: true });
}
