// The web build in headless Chromium at a phone's viewport (412 x 915 CSS pixels,
// device scale factor 2.625, touch), driven over the DevTools protocol: the page
// reaches the menu cleanly, touches play a run, saves survive a reload and a
// closed browser, back during a run returns to the menu, a reload with the
// network cut still starts the game, a share without Web Share downloads the GIF
// (encoded in a Web Worker, or on the page when the worker cannot start),
// the page's collation gives the catalogue's order, what comes before the first
// interactive frame fits the download budget (the music coming after it), a
// desktop browser plays by mouse and keyboard, the page plays inside a portal's
// iframe, the sound is silent until the first tap and sounds after it, the
// screens of a 1080 x 2340 phone are written for a look, in Arabic the text is
// shaped and the layout mirrored, a key bound to throw is kept, and the online
// leaderboards work against a real bladewheel-server started here (scores verified
// and shown, replays watched in place, a run played offline sent when it is back).
//
// BW_WEB_SITE: the built site (default build-web/site); BW_WEB_OUT: where the
// screenshots go (default build-web/test-output); CHROMIUM: the browser;
// BW_SERVER_PROGRAM and BW_SERVER_CONTENT: the leaderboard server and the content it
// verifies with (default build/bladewheel-server and build/assets; without the
// program the online test is skipped).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const site = process.env.BW_WEB_SITE || path.join(root, "build-web/site");
const out = process.env.BW_WEB_OUT || path.join(root, "build-web/test-output");
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

// ---- the browser and the server, started here on loopback and stopped at the end

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

const chromiumArgs = [
  "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--disable-quic", "--no-first-run", "--autoplay-policy=user-gesture-required",
];

let server = null;
let baseUrl = "";

function startServer(dir = site) {
  return new Promise((resolve, reject) => {
    const child = spawn("python3", [path.join(root, "web/serve.py"), dir, "--port", "0", "--quiet"],
      { stdio: ["ignore", "pipe", "inherit"] });
    const timer = setTimeout(() => reject(new Error("the server did not start in 20 s")), 20000);
    child.stdout.on("data", (chunk) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(chunk));
      if (m) { clearTimeout(timer); resolve({ child, url: `http://127.0.0.1:${m[1]}/` }); }
    });
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error("the server exited with " + code)); });
  });
}

function stopServer() {
  if (server) { server.child.removeAllListeners("exit"); server.child.kill("SIGTERM"); server = null; }
}

async function openBrowser(userDataDir, extra = {}) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(), headless: true, args: chromiumArgs, acceptDownloads: true,
    ...phone, ...extra,
  });
}

// ---- the page

// Watches a page's console: every error line (and uncaught exception) is a fault.
function watch(page) {
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  return errors;
}

async function state(page) {
  return page.evaluate(() => JSON.parse(Module.ccall("bw_web_state", "string", [], [])));
}

async function storeInt(page, key) {
  return page.evaluate((k) => Module.ccall("bw_web_store_int", "number", ["string", "number"], [k, -1]), key);
}

async function element(page, name) {
  return page.evaluate((n) => JSON.parse(Module.ccall("bw_web_element", "string", ["string"], [n])), name);
}

async function until(page, what, predicate, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    try {
      last = await state(page);
      if (predicate(last)) return last;
    } catch { /* the runtime is still starting */ }
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
}

async function loadGame(page, url = baseUrl) {
  await page.goto(url, { waitUntil: "load", timeout: 60000 });
  return untilMenu(page);
}

async function untilMenu(page) {
  await page.waitForFunction(() => window.Bladewheel && Bladewheel.ready, null, { timeout: 90000 });
  return until(page, "the menu", (s) => s.started && s.scenes.includes("menu"));
}

// Opens a link whose server the game asks about first: resolves once the server notice is
// up (the game starts once it is answered).
async function loadAsked(page, url) {
  await page.goto(url, { waitUntil: "load", timeout: 60000 });
  const end = Date.now() + 90000;
  while (Date.now() < end) {
    try {
      if (await element(page, "ServerNoticeKeepButton")) return;
    } catch { /* the runtime is still starting */ }
    await page.waitForTimeout(200);
  }
  throw new Error("no server notice in 90 s");
}

// A finger down, held as a person holds it (100 ms), and up: through DevTools' touch input.
async function touch(page, x, y) {
  const cdp = await page.context().newCDPSession(page);
  const point = [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point });
  await page.waitForTimeout(100);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

async function touchElement(page, name) {
  const at = await element(page, name);
  assert.ok(at, `no element "${name}" on screen`);
  await touch(page, at[0], at[1]);
}

async function shot(page, name) {
  fs.mkdirSync(out, { recursive: true });
  await page.screenshot({ path: path.join(out, name + ".png") });
}

// Starts a run from the menu and waits until it is live.
async function startRun(page) {
  await touchElement(page, "PlayButton");
  return until(page, "a live run", (s) => s.mode === "Play");
}

// Throws knives, one tap at a time, until a throw hits a stuck knife (or maxThrows).
// Returns the states seen after each throw that stuck.
async function throwUntilFailure(page, maxThrows = 120, spacingMs = 350) {
  const seen = [];
  let last = await state(page);
  for (let i = 0; i < maxThrows && last.mode === "Play"; ++i) {
    await touch(page, 206, 700);
    await page.waitForTimeout(spacingMs);
    last = await state(page);
    if (last.mode === "Play") seen.push(last);
  }
  return { seen, last };
}

// Browser profiles and served copies are a few tens of megabytes each: every one made is removed
// when the suite ends, passed or failed.
const madeDirs = [];
function tempDir(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `bw-web-${name}-`));
  madeDirs.push(dir);
  return dir;
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "index.html")), `no web build at ${site} (bash scripts/web.sh)`);
  server = await startServer();
  baseUrl = server.url;
});

after(() => {
  stopServer();
  for (const dir of madeDirs) fs.rmSync(dir, { recursive: true, force: true });
});

// ---- the tests

test("the page reaches the menu with no console error, its canvas at device pixels", async () => {
  const browser = await openBrowser(tempDir("menu"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    const s = await loadGame(page);
    await page.waitForTimeout(1500);
    await shot(page, "menu-412x915");
    assert.deepEqual(errors, []);
    assert.deepEqual(s.css, [412, 915]);
    assert.deepEqual(s.canvas, [Math.round(412 * 2.625), Math.round(915 * 2.625)]);
    const css = await page.evaluate(() => {
      const c = getComputedStyle(document.getElementById("canvas"));
      return { touch: c.touchAction, select: c.userSelect || c.webkitUserSelect };
    });
    assert.deepEqual(css, { touch: "none", select: "none" });
    // Settings: the popup opens over the menu by touch and closes again.
    await touchElement(page, "SettingsButton");
    await until(page, "the settings popup", (st) => st.scenes.includes("settings"));
    await page.waitForTimeout(800);
    await shot(page, "settings-412x915");
    await touchElement(page, "CloseButton");
    await until(page, "the settings popup closed", (st) => !st.scenes.includes("settings"));
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("touches start a run, stick knives for the multiplier each, end it, and the best survives a closed browser", async () => {
  const profile = tempDir("run");
  let best = -1;
  let browser = await openBrowser(profile);
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    await loadGame(page);
    await startRun(page);
    const { seen, last } = await throwUntilFailure(page);
    assert.ok(seen.length >= 2, `too few knives stuck (${seen.length})`);
    // The score is the sum of the multipliers the stuck knives were worth: the first
    // knives score 1 each, and each later one the multiplier of its moment.
    assert.equal(seen[0].score, seen[0].stuck * seen[0].multiplier);
    for (let i = 1; i < seen.length; ++i) {
      const [a, b] = [seen[i - 1], seen[i]];
      const knives = b.stuck - a.stuck, points = b.score - a.score;
      assert.ok(points >= knives * a.multiplier && points <= knives * b.multiplier,
        `throw ${i}: ${knives} knives stuck for ${points} points at x${a.multiplier}..x${b.multiplier}`);
    }
    const lastLive = seen[seen.length - 1];
    assert.ok(lastLive.score >= lastLive.stuck, "every stuck knife scores at least 1");
    assert.equal(last.mode, "Paused", `a knife hit a stuck one and ended the run (${JSON.stringify(seen.map((s) => s.stuck))})`);
    await shot(page, "burst-412x915");
    const over = await until(page, "the game-over card", (s) => s.scenes.includes("gameover"), 15000);
    await page.waitForTimeout(1000);
    await shot(page, "gameover-412x915");
    // A knife still in flight may stick beside the failing one; after the failure nothing scores.
    assert.equal(over.score, last.score, "the game-over card shows the score of the failure");
    assert.ok(over.score >= lastLive.score && over.score <= lastLive.score + 2 * last.multiplier);
    best = await storeInt(page, "BEST_board_cat");
    assert.equal(best, over.score, "the run set the local best of its board");
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
  // Closing the browser and opening it again: the best is still there.
  browser = await openBrowser(profile);
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    await loadGame(page);
    assert.equal(await storeInt(page, "BEST_board_cat"), best);
  } finally {
    await browser.close();
  }
});

test("settings and last choices survive a reload and a closed tab", async () => {
  const browser = await openBrowser(tempDir("saves"));
  try {
    let page = browser.pages()[0] || (await browser.newPage());
    await loadGame(page);
    assert.equal(await storeInt(page, "SoundOn"), -1, "a fresh profile has no saves");
    await touchElement(page, "KnifeNext");
    await touchElement(page, "TargetNext");
    await touchElement(page, "TargetNext");
    await touchElement(page, "SettingsButton");
    await until(page, "the settings popup", (s) => s.scenes.includes("settings"));
    await touchElement(page, "SoundButton");
    await page.waitForTimeout(300);
    await touchElement(page, "CloseButton");
    await until(page, "the popup closed", (s) => !s.scenes.includes("settings"));
    const saved = { Knife: await storeInt(page, "Knife"), Target: await storeInt(page, "Target"),
      SoundOn: await storeInt(page, "SoundOn") };
    assert.deepEqual(saved, { Knife: 1, Target: 2, SoundOn: 0 });
    // The commit is flushed to IndexedDB after its frame; give the write a moment.
    await page.waitForFunction(() => Bladewheel.lastFlush !== undefined, null, { timeout: 10000 });
    await page.waitForTimeout(300);

    await page.reload({ waitUntil: "load" });
    await loadGame(page, page.url());
    for (const [k, v] of Object.entries(saved)) assert.equal(await storeInt(page, k), v, `${k} after a reload`);

    await page.close();
    page = await browser.newPage();
    await loadGame(page);
    for (const [k, v] of Object.entries(saved)) assert.equal(await storeInt(page, k), v, `${k} in a new tab`);
  } finally {
    await browser.close();
  }
});

// The device pixels of a named element's box, from a screenshot, as RGBA bytes.
async function pixelsOf(page, name, halfWidth, halfHeight) {
  const at = await element(page, name);
  assert.ok(at, `no element "${name}" on screen`);
  const clip = { x: at[0] - halfWidth, y: at[1] - halfHeight, width: 2 * halfWidth, height: 2 * halfHeight };
  const png = await page.screenshot({ clip });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    return Array.from(g.getImageData(0, 0, img.width, img.height).data);
  }, png.toString("base64"));
}

test("the scene's share of the canvas's pixels: chosen by the frame times, or pinned by ?scale= through a reload, with the texts drawn at full resolution", async () => {
  const browser = await openBrowser(tempDir("scale"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    let s = await loadGame(page);
    assert.equal(s.renderScalePinned, false, "by default the frame times choose it");
    assert.ok(s.renderScale >= 0.5 && s.renderScale <= 1, `scale ${s.renderScale}`);

    s = await loadGame(page, baseUrl + "?scale=1");
    assert.equal(s.renderScalePinned, true);
    assert.deepEqual(s.scene, s.canvas);
    await page.waitForTimeout(500);
    const full = await pixelsOf(page, "Tagline", 60, 10);
    await shot(page, "menu-scale-100");

    s = await loadGame(page, baseUrl + "?scale=0.5");
    assert.equal(s.renderScale, 0.5);
    assert.deepEqual(s.scene, s.canvas.map((x) => Math.round(x / 2)));
    await page.waitForTimeout(500);
    const half = await pixelsOf(page, "Tagline", 60, 10);
    await shot(page, "menu-scale-50");
    // The tagline is UI over the sky's smooth gradient: drawn at full resolution it comes out
    // as it did, where text drawn with the scene and scaled up would blur at every stroke.
    assert.equal(half.length, full.length);
    let far = 0;
    for (let i = 0; i < full.length; i += 4)
      if (Math.max(...[0, 1, 2].map((k) => Math.abs(full[i + k] - half[i + k]))) > 24) ++far;
    assert.ok(far < full.length / 4 / 100, `${far} of ${full.length / 4} pixels of the text differ`);

    // Pinned, it is kept through a reload without the parameter; ?scale=auto and ?scale= hand it back.
    await page.waitForFunction(() => Bladewheel.lastFlush !== undefined, null, { timeout: 10000 });
    await page.waitForTimeout(300);
    s = await loadGame(page, baseUrl);
    assert.equal(s.renderScale, 0.5, "kept with the saves");
    s = await loadGame(page, baseUrl + "?scale=auto");
    assert.equal(s.renderScalePinned, false);
    s = await loadGame(page, baseUrl + "?scale=0.75");
    assert.equal(s.renderScale, 0.75);
    s = await loadGame(page, baseUrl + "?scale=");
    assert.equal(s.renderScalePinned, false, "forgotten: the default again");
    const warned = [];
    page.on("console", (m) => { if (m.type() === "warning") warned.push(m.text()); });
    s = await loadGame(page, baseUrl + "?scale=3");
    assert.equal(s.renderScalePinned, false, "a bad value changes nothing");
    assert.ok(warned.some((w) => /scale=3/.test(w)), "and says so");
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("back during a run returns to the menu and stays on the page", async () => {
  const browser = await openBrowser(tempDir("back"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    await loadGame(page);
    const url = page.url();
    await startRun(page);
    await touch(page, 206, 700);
    await page.waitForTimeout(400);
    await shot(page, "run-412x915");
    await page.goBack({ timeout: 5000 }).catch(() => null); // a same-document entry: no navigation
    const s = await until(page, "the menu after back", (st) => st.mode === "Menu" && st.scenes.includes("menu"));
    assert.equal(s.score, 0);
    assert.equal(page.url(), url, "the page was not left");
    assert.ok(await page.evaluate(() => Bladewheel.ready), "the same page is still running");
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

// The clip is encoded in the page's Web Worker; with a worker that cannot start (its
// program damaged here) the page encodes it itself and the share works the same.
for (const c of [
  { name: "encoded in the Web Worker", damaged: false },
  { name: "encoded on the page when the worker cannot start", damaged: true },
]) {
  test(`a share without Web Share downloads the GIF, ${c.name}`, async () => {
    let dir = site;
    let own = null;
    if (c.damaged) {
      dir = tempDir("served-gif");
      fs.cpSync(site, dir, { recursive: true });
      fs.writeFileSync(path.join(dir, "bladewheel-gif.wasm"), "not a program");
      own = await startServer(dir);
    }
    const browser = await openBrowser(tempDir("share"));
    try {
      const page = browser.pages()[0] || (await browser.newPage());
      const logged = [];
      page.on("console", (m) => logged.push(m.text()));
      await page.addInitScript(() => { delete Navigator.prototype.share; delete Navigator.prototype.canShare; });
      await loadGame(page, own ? own.url : baseUrl);
      await startRun(page);
      await throwUntilFailure(page);
      await until(page, "the game-over card", (s) => s.scenes.includes("gameover"), 15000);
      await page.waitForTimeout(500);
      const [download] = await Promise.all([
        page.waitForEvent("download", { timeout: 30000 }),
        touchElement(page, "ShareButton"),
      ]);
      assert.match(download.suggestedFilename(), /^bladewheel-\d{8}-\d{6}\.gif$/);
      const gif = fs.readFileSync(await download.path());
      assert.equal(gif.subarray(0, 6).toString("latin1"), "GIF89a");
      // The clip's size: 270 pixels wide, the canvas's aspect (1082 x 2402 device pixels).
      assert.deepEqual([gif.readUInt16LE(6), gif.readUInt16LE(8)], [270, 599]);
      const s = await state(page);
      assert.equal(s.gif.worker, !c.damaged, JSON.stringify(s.gif));
      assert.ok(s.gif.encoded > 0 && s.gif.held > 0, JSON.stringify(s.gif));
      assert.equal(logged.some((l) => l.includes("GIF recorder: the encoder's worker stopped")), c.damaged);
      const shares = await page.evaluate(() => Bladewheel.shares);
      assert.equal(shares.length, 1);
      assert.equal(shares[0].how, "download");
    } finally {
      await browser.close();
      if (own) own.child.kill("SIGTERM");
    }
  });
}

test("with the network cut after the first visit, a reload still starts the game", async () => {
  const browser = await openBrowser(tempDir("offline"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    await loadGame(page);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null || true);
    // The worker has cached the build once it is active.
    await page.waitForFunction(async () => {
      const keys = await caches.keys();
      if (!keys.length) return false;
      const c = await caches.open(keys[0]);
      return (await c.keys()).length >= 9;
    }, null, { timeout: 30000, polling: 250 });
    await browser.setOffline(true);
    await page.reload({ waitUntil: "load", timeout: 60000 });
    await loadGame(page, page.url());
    await browser.setOffline(false);
  } finally {
    await browser.close();
  }
});

test("the page's collation gives the catalogue's order on the shared table", async () => {
  const table = JSON.parse(fs.readFileSync(path.join(root, "tests/content/collation/cases.json"), "utf8"));
  const browser = await openBrowser(tempDir("collation"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    await loadGame(page);
    for (const c of table.cases) {
      const order = await page.evaluate((names) => Bladewheel.collationOrder(names), c.input);
      assert.deepEqual(order, c.expected, c.name);
    }
  } finally {
    await browser.close();
  }
});

// What a portal allows before the first interactive frame, compressed (gzip here; the
// hosts' brotli is smaller still).
const downloadBudget = 5 * 1000 * 1000;

test("before the first interactive frame the page downloads at most 5 MB compressed; the music comes after and replaces its stand-in", async () => {
  const browser = await openBrowser(tempDir("budget"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    await loadGame(page);
    await page.waitForFunction(() => Bladewheel.later.done, null, { timeout: 30000 });
    const { readyAt, entries } = await page.evaluate(() => ({
      readyAt: Bladewheel.readyAt,
      entries: [...performance.getEntriesByType("navigation"), ...performance.getEntriesByType("resource")]
        .map((e) => ({ path: new URL(e.name).pathname, start: e.startTime })),
    }));
    const file = (p) => path.join(site, p === "/" ? "index.html" : decodeURIComponent(p.slice(1)));
    const before = entries.filter((e) => e.start < readyAt && fs.existsSync(file(e.path)));
    const gz = (p) => zlib.gzipSync(fs.readFileSync(file(p)), { level: 9 }).length;
    const sizes = Object.fromEntries(before.map((e) => [e.path, gz(e.path)]));
    const total = Object.values(sizes).reduce((a, b) => a + b, 0);
    console.log(`before the first frame: ${(total / 1e6).toFixed(2)} MB compressed ${JSON.stringify(sizes)}`);
    for (const needed of ["/bladewheel.wasm", "/content.data", "/bladewheel.js"])
      assert.ok(needed in sizes, `${needed} is counted (${Object.keys(sizes)})`);
    assert.ok(total <= downloadBudget, `${total} bytes compressed before the first frame (budget ${downloadBudget})`);

    const later = JSON.parse(fs.readFileSync(path.join(site, "later.json"), "utf8")).files;
    assert.ok(later.some((f) => f.path === "audio/music.ogg"), "the music comes later");
    for (const f of later) {
      const e = entries.find((x) => x.path === "/later/" + f.path);
      assert.ok(e, `${f.path} was fetched`);
      assert.ok(e.start >= readyAt, `${f.path} was fetched after the first frame`);
    }
    assert.deepEqual(await page.evaluate(() => Bladewheel.later.arrived.sort()), later.map((f) => f.path).sort());
    const s = await state(page);
    assert.ok(s.music > 10, `the music (${s.music} s) replaced its half-second stand-in`);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

// ---- desktop, portals, sound, a tall phone

const desktop = { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1, isMobile: false, hasTouch: false };

// A key held as a person holds it.
async function press(page, key) {
  await page.keyboard.down(key);
  await page.waitForTimeout(100);
  await page.keyboard.up(key);
}

// A named element's centre in the page's coordinates (the canvas is a column on wide screens).
async function pagePoint(page, name) {
  const at = await element(page, name);
  assert.ok(at, `no element "${name}" on screen`);
  const box = await page.evaluate(() => { const r = document.getElementById("canvas").getBoundingClientRect(); return [r.left, r.top]; });
  return [box[0] + at[0], box[1] + at[1]];
}

test("a desktop browser plays by mouse and keyboard as the window does", async () => {
  const browser = await openBrowser(tempDir("desktop"), desktop);
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    const s = await loadGame(page);
    assert.deepEqual(s.css, [450, 800], "a portrait column on a wide screen");
    assert.deepEqual(s.canvas, [450, 800]);
    await shot(page, "menu-desktop-1280x800");
    // Mouse: a click on the settings button opens the popup; Escape closes it.
    const [sx, sy] = await pagePoint(page, "SettingsButton");
    await page.mouse.move(sx, sy);
    await page.mouse.down();
    await page.waitForTimeout(100);
    await page.mouse.up();
    await until(page, "the settings popup", (st) => st.scenes.includes("settings"));
    await press(page, "Escape");
    await until(page, "the popup closed by Escape", (st) => !st.scenes.includes("settings"));
    // Keyboard: Tab moves the focus ring, and Return presses the focused button.
    let focus = (await until(page, "a focused button", (st) => st.focus !== "")).focus;
    const seen = [focus];
    do {
      await press(page, "Tab");
      const from = focus;
      focus = (await until(page, `the focus moving on from ${from}`, (st) => st.focus !== from)).focus;
      seen.push(focus);
    } while (focus !== "PlayButton" && seen.length < 30);
    assert.equal(focus, "PlayButton", `Tab reaches Play (${seen})`);
    await press(page, "Enter");
    await until(page, "a run started by Return", (st) => st.mode === "Play");
    // Space throws: knives stick.
    for (let i = 0; i < 3; ++i) {
      await press(page, " ");
      await page.waitForTimeout(400);
    }
    const run = await state(page);
    assert.ok(run.stuck >= 1 && run.score >= 1, `Space threw knives that stuck (${JSON.stringify(run)})`);
    // A mouse click throws too.
    const box = await page.evaluate(() => { const r = document.getElementById("canvas").getBoundingClientRect(); return [r.left, r.top]; });
    await page.mouse.click(box[0] + 225, box[1] + 600, { delay: 100 });
    await page.waitForTimeout(400);
    const clicked = await state(page);
    assert.ok(clicked.mode !== "Play" || clicked.stuck > run.stuck, "a click threw a knife");
    // Escape during a run: back to the menu.
    if (clicked.mode === "Play") {
      await press(page, "Escape");
      await until(page, "the menu after Escape", (st) => st.mode === "Menu" && st.scenes.includes("menu"));
    }
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("the page plays inside a portal's iframe on another origin", async () => {
  // The portal: a page of its own, served from another port (another origin).
  const portalDir = tempDir("portal");
  fs.writeFileSync(path.join(portalDir, "index.html"),
    `<!doctype html><html><head><meta name="viewport" content="width=device-width, initial-scale=1"><link rel="icon" href="data:,"></head><body style="margin:0;background:#222"><h1 style="height:40px;margin:0;color:#fff">Portal</h1>` +
    `<iframe id="game" src="${baseUrl}" allow="autoplay; fullscreen" style="border:0;width:412px;height:875px"></iframe></body></html>`);
  const portalServer = await startServer(portalDir);
  const portal = portalServer.url;
  const browser = await openBrowser(tempDir("iframe"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    await page.goto(portal);
    const frame = await (await page.waitForSelector("#game")).contentFrame();
    await frame.waitForFunction(() => window.Bladewheel && Bladewheel.ready, null, { timeout: 90000 });
    const frameState = () => frame.evaluate(() => JSON.parse(Module.ccall("bw_web_state", "string", [], [])));
    const s = await frameState();
    assert.deepEqual(s.css, [412, 875], "the canvas fills the frame");
    assert.equal(await frame.evaluate(() => Bladewheel.savesOn), true, "saves work in a third-party frame");
    // A touch on the frame's Play button, in the portal page's coordinates.
    const at = await frame.evaluate(() => JSON.parse(Module.ccall("bw_web_element", "string", ["string"], ["PlayButton"])));
    const box = await (await page.$("#game")).boundingBox();
    await touch(page, box.x + at[0], box.y + at[1]);
    const end = Date.now() + 30000;
    while ((await frameState()).mode !== "Play") {
      assert.ok(Date.now() < end, "the run did not start in the frame");
      await page.waitForTimeout(100);
    }
    await touch(page, box.x + 206, box.y + 650);
    await page.waitForTimeout(500);
    await shot(page, "run-in-iframe-412x915");
    assert.equal(page.url(), portal, "the portal page was not left");
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    portalServer.child.removeAllListeners("exit");
    portalServer.child.kill("SIGTERM");
  }
});

// Taps the output of the page's audio: every node that SDL connects to the speakers
// goes through an AnalyserNode first (window.bwTap), read by peak(). Headless Chromium
// lets every page play sound at once; a phone's browser keeps an audio context
// suspended until the first tap or key, which is what the tap enforces here too.
// (The page's own activation flag cannot tell: DevTools' evaluations count as gestures.)
function tapAudio() {
  let tapped = false;
  for (const type of ["pointerdown", "touchend", "keydown", "mousedown"])
    window.addEventListener(type, (e) => { if (e.isTrusted) tapped = true; }, { capture: true });
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...args) {
      super(...args);
      if (!tapped) super.suspend();
    }
    resume() { return tapped ? super.resume() : Promise.resolve(); }
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      const tap = this.context.createAnalyser();
      tap.fftSize = 2048;
      connect.call(this, tap);
      connect.call(tap, target);
      window.bwTap = tap;
      return target;
    }
    return connect.call(this, target, ...rest);
  };
}

// The loudest sample the tap sees over ms milliseconds, and the context's state.
async function peak(page, ms) {
  return page.evaluate((ms) => new Promise((done) => {
    const buf = new Float32Array(2048);
    let max = 0;
    const t = setInterval(() => {
      if (!window.bwTap) return;
      window.bwTap.getFloatTimeDomainData(buf);
      for (const v of buf) max = Math.max(max, Math.abs(v));
    }, 20);
    setTimeout(() => { clearInterval(t); done({ max, state: Module.SDL2 && Module.SDL2.audioContext.state }); }, ms);
  }), ms);
}

test("the sound is silent until the first tap, then the music plays without clipping", async () => {
  const browser = await openBrowser(tempDir("audio"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    await page.addInitScript(tapAudio);
    const errors = watch(page);
    await loadGame(page);
    await page.waitForFunction(() => Bladewheel.later.done, null, { timeout: 30000 });
    assert.ok(await page.evaluate(() => !!window.bwTap), "the game's output was tapped");
    const before = await peak(page, 1500);
    assert.equal(before.state, "suspended", "no sound before the first tap");
    assert.equal(before.max, 0);
    // The first tap, on no button.
    await touch(page, 206, 40);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === "running", null, { timeout: 10000 });
    const after = await peak(page, 3000);
    const s = await state(page);
    assert.ok(s.musicPlaying && s.music > 10, `the music plays (${JSON.stringify(s)})`);
    assert.ok(after.max > 0.02, `the music sounds after the first tap (peak ${after.max})`);
    assert.ok(after.max <= 1, `no clipping (peak ${after.max})`);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

// PNG width and height from the file's header.
function pngSize(file) {
  const b = fs.readFileSync(file);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

test("a 1080 x 2340 phone: the canvas at its device pixels, menu and run written for a look", async () => {
  const tall = { viewport: { width: 360, height: 780 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const browser = await openBrowser(tempDir("tall"), tall);
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    const s = await loadGame(page);
    assert.deepEqual(s.canvas, [1080, 2340]);
    await page.waitForTimeout(1500);
    await shot(page, "menu-1080x2340");
    assert.deepEqual(pngSize(path.join(out, "menu-1080x2340.png")), [1080, 2340]);
    await startRun(page);
    for (let i = 0; i < 4; ++i) {
      await touch(page, 180, 600);
      await page.waitForTimeout(350);
    }
    await shot(page, "run-1080x2340");
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("with storage refused (private mode), one clear message and the game runs on its defaults", async () => {
  const browser = await openBrowser(tempDir("private"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    await page.addInitScript(() => { Object.defineProperty(window, "indexedDB", { get: () => undefined }); });
    const errors = watch(page);
    await loadGame(page);
    const notices = await page.evaluate(() => Bladewheel.notices);
    assert.equal(notices.length, 1, JSON.stringify(notices));
    assert.match(notices[0], /keeps no saves/);
    assert.equal(await page.evaluate(() => Bladewheel.savesOn), false);
    assert.equal(await storeInt(page, "SoundOn"), -1, "nothing stored: the defaults");
    // Choices still work for the session, kept in memory.
    await touchElement(page, "KnifeNext");
    const end = Date.now() + 5000;
    while ((await storeInt(page, "Knife")) !== 1 && Date.now() < end) await page.waitForTimeout(100);
    assert.equal(await storeInt(page, "Knife"), 1, "the choice is kept for the session");
    await startRun(page);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

async function textOf(page, name) {
  return page.evaluate((n) => JSON.parse(Module.ccall("bw_web_text", "string", ["string"], [n])), name);
}

test("in Arabic the page shapes its text: letters joined, the layout mirrored with its arrows pointing outwards", async () => {
  const browser = await openBrowser(tempDir("arabic"), { locale: "ar" });
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    await loadGame(page);
    // The browser's language chose Arabic: PLAY reads "العب".
    const play = await textOf(page, "PlayButtonLabel");
    assert.equal(play.text, "العب");
    // Shaped, its letters take their joined forms: the glyphs drawn are not the
    // ones the letters have on their own (drawn a character at a time, they would be).
    const joined = play.glyphs.filter((g) => !play.nominal.includes(g)).length;
    assert.ok(joined >= 2, `joined forms drawn: ${JSON.stringify(play)}`);
    // Right to left: the letter read first (alef) is drawn rightmost, in its own form.
    assert.equal(play.glyphs[play.glyphs.length - 1], play.nominal[0], JSON.stringify(play));
    // The settings button went to the right-hand corner, and each carousel arrow points away from its row's middle.
    const settings = await element(page, "SettingsButton");
    assert.ok(settings[0] > play.css[0] / 2, "the settings button is on the right");
    for (const row of ["Wheel", "Knife", "Target"]) {
      const prev = await textOf(page, `${row}PrevLabel`), next = await textOf(page, `${row}NextLabel`);
      const less = prev.nominal[0], greater = next.nominal[0]; // "<" and ">" on their own
      for (const label of [prev, next]) {
        const onLeft = label.centre[0] < label.css[0] / 2;
        assert.deepEqual(label.glyphs, [onLeft ? less : greater], `${row}: the arrow ${onLeft ? "on the left" : "on the right"} points inwards`);
      }
      assert.ok(next.centre[0] < prev.centre[0], `${row}: next is on the left`);
    }
    await page.waitForTimeout(1000);
    await shot(page, "menu-ar-412x915");
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("a key bound to throw on the settings page is kept through a reload and a new tab", async () => {
  const browser = await openBrowser(tempDir("keys"), desktop);
  try {
    let page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    let s = await loadGame(page);
    assert.deepEqual(s.keys, { throw: "Space", back: "Escape" }, "the defaults");
    const tap = async (name) => { const [x, y] = await pagePoint(page, name); await page.mouse.click(x, y, { delay: 100 }); };
    await tap("SettingsButton");
    await until(page, "the settings popup", (st) => st.scenes.includes("settings"));
    await tap("MoreButton");
    await until(page, "the second settings page", (st) => st.scenes.includes("moresettings"));
    await tap("ThrowKeyRow");
    await page.waitForTimeout(200);
    await press(page, "z");
    s = await until(page, "Z bound to throw", (st) => st.keys.throw === "Z");
    assert.equal((await textOf(page, "ThrowKeyValue")).text, "Z");
    await page.waitForFunction(() => Bladewheel.lastFlush !== undefined, null, { timeout: 10000 });
    await page.waitForTimeout(300);

    await page.reload({ waitUntil: "load" });
    s = await loadGame(page, page.url());
    assert.deepEqual(s.keys, { throw: "Z", back: "Escape" }, "after a reload");
    await page.close();
    page = await browser.newPage();
    s = await loadGame(page);
    assert.deepEqual(s.keys, { throw: "Z", back: "Escape" }, "in a new tab");
    // The bound key throws.
    const [px, py] = await pagePoint(page, "PlayButton");
    await page.mouse.click(px, py, { delay: 100 });
    await until(page, "a live run", (st) => st.mode === "Play");
    await page.waitForTimeout(300);
    await press(page, "z");
    await until(page, "a knife thrown with Z", (st) => st.stuck >= 1 || st.mode !== "Play", 10000);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});

test("on a phone the sign-in takes the offered name with one tap, or a name spelt on its on-screen keys", async () => {
  for (const spell of [false, true]) {
    const browser = await openBrowser(tempDir("signin"));
    try {
      const page = browser.pages()[0] || (await browser.newPage());
      const errors = watch(page);
      await loadGame(page);
      await touchElement(page, "LeaderboardButton");
      await untilElement(page, "SignInOkButton");
      if (!spell) {
        // The offered name: the field holds it, OK takes it.
        const offered = (await textOf(page, "SignInFieldText")).text.replace(/\|$/, "");
        assert.match(offered, /^[A-Za-z]+[0-9]{2}$/, "a name is offered");
        await touchElement(page, "SignInOkButton");
        await until(page, "signed in with the offered name", (s) => s.player === offered);
      } else {
        // Spelt on the keys: the first letter replaces the offer, a capital then small letters.
        await touchElement(page, "SignInKeyboardButton");
        await untilElement(page, "SignInKeyDone");
        for (const key of ["SignInKeyB", "SignInKeyO", "SignInKey7"]) {
          await touchElement(page, key);
          await page.waitForTimeout(150);
        }
        await shot(page, "signin-keys-412x915");
        await touchElement(page, "SignInKeyDone");
        await until(page, "signed in as Bo7", (s) => s.player === "Bo7");
      }
      await untilElement(page, "LeaderboardsCloseButton");
      assert.deepEqual(errors, []);
    } finally {
      await browser.close();
    }
  }
});

// ---- online leaderboards: the game in the page against a real bladewheel-server

const serverProgram = process.env.BW_SERVER_PROGRAM || path.join(root, "build/bladewheel-server");
const serverContent = process.env.BW_SERVER_CONTENT || path.join(root, "build/assets");

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function serverGet(base, target) {
  const response = await fetch(base + target, { signal: AbortSignal.timeout(5000) });
  return { status: response.status, json: await response.json().catch(() => null) };
}

// The leaderboard server on loopback with a scratch SQLite file, answering the page's
// origin; resolves once /healthz answers (at most 20 s).
async function startBoards(port, db, pageOrigin, logFile) {
  const log = fs.openSync(logFile, "a");
  const child = spawn(serverProgram, ["--listen", `127.0.0.1:${port}`, "--db", db, "--content", serverContent,
    "--workers", "1", "--cors-origin", pageOrigin], { stdio: ["ignore", log, log] });
  fs.closeSync(log);
  const base = `http://127.0.0.1:${port}`;
  const end = Date.now() + 20000;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`bladewheel-server exited with ${child.exitCode}: ${fs.readFileSync(logFile, "utf8")}`);
    try {
      if ((await serverGet(base, "/healthz")).status === 200) return { child, base };
    } catch { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 100));
  }
  child.kill("SIGKILL");
  throw new Error("bladewheel-server did not answer in 20 s: " + fs.readFileSync(logFile, "utf8"));
}

// Stops it with SIGTERM and waits (at most 15 s, then SIGKILL).
async function stopBoards(boards) {
  if (!boards || boards.child.exitCode !== null) return;
  const exited = new Promise((r) => boards.child.once("exit", r));
  boards.child.kill("SIGTERM");
  const timer = setTimeout(() => boards.child.kill("SIGKILL"), 15000);
  await exited;
  clearTimeout(timer);
}

// A line of the game's log matching re, waited for (the page keeps the last 400).
async function logLine(page, re, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    const lines = await page.evaluate(() => Bladewheel.lines.slice());
    for (const line of lines) { const m = re.exec(line); if (m) return m; }
    await page.waitForTimeout(100);
  }
  throw new Error(`no log line ${re} in ${timeoutMs} ms`);
}

async function text(page, name) {
  return page.evaluate((n) => JSON.parse(Module.ccall("bw_web_label", "string", ["string"], [n])), name);
}

async function untilElement(page, name, timeoutMs = 20000) {
  await page.waitForFunction((n) => JSON.parse(Module.ccall("bw_web_element", "string", ["string"], [n])), name,
    { timeout: timeoutMs });
}

async function untilText(page, name, predicate, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < end) {
    last = await text(page, name);
    if (predicate(last)) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${name}; it shows ${JSON.stringify(last)}`);
}

// A run thrown fast so that it ends soon (a knife into the one before it), from the menu.
async function quickRun(page) {
  await startRun(page);
  await throwUntilFailure(page, 60, 120);
  return until(page, "the game-over card", (s) => s.scenes.includes("gameover"), 15000);
}

// Polls the server until run `id` is settled; its status record.
async function settled(base, id) {
  const end = Date.now() + 60000;
  let last = null;
  while (Date.now() < end) {
    last = (await serverGet(base, `/v1/runs/${id}`)).json;
    if (last && last.status && last.status !== "pending") return last;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`run ${id} still pending: ${JSON.stringify(last)}`);
}

test("online: sign in, a run's score reaches the server's board and the screen, a row's run plays in place, and a run played offline waits through a reload and goes when the server is back", async (t) => {
  if (!fs.existsSync(serverProgram)) { t.skip(`no ${serverProgram} (build the desktop build first)`); return; }
  const dir = tempDir("online");
  const port = await freePort();
  const pageOrigin = new URL(baseUrl).origin;
  const db = path.join(dir, "boards.db");
  let boards = await startBoards(port, db, pageOrigin, path.join(dir, "server.log"));
  const browser = await openBrowser(path.join(dir, "profile"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    // A refused connection while the server is cut is the browser's own console error.
    const errors = watch(page);
    const faults = () => errors.filter((e) => !/ERR_CONNECTION_REFUSED|Failed to load resource|Failed to fetch/.test(e));
    // A first link to a server is confirmed on the notice (the next test shows why).
    await loadAsked(page, `${baseUrl}?server=${encodeURIComponent(boards.base)}`);
    await touchElement(page, "ServerNoticeSwitchButton");
    await untilMenu(page);
    assert.equal((await state(page)).connection, "online");

    // Sign in: the leaderboards button asks for a name, the server gives the player an account.
    await touchElement(page, "LeaderboardButton");
    await untilElement(page, "SignInOkButton");
    await page.focus("#canvas");
    await page.waitForTimeout(300);
    await page.keyboard.type("Ada", { delay: 50 });
    await untilText(page, "SignInFieldText", (v) => (v || "").startsWith("Ada"), 5000);
    await touchElement(page, "SignInOkButton");
    await until(page, "signed in", (s) => s.player === "Ada");
    await logLine(page, /Ada has an account on the server/);
    await untilElement(page, "LeaderboardsCloseButton");
    await touchElement(page, "LeaderboardsCloseButton");
    await page.waitForTimeout(500);

    // A run: its score goes with its replay, the server verifies and ranks it.
    const over = await quickRun(page);
    assert.ok(over.score > 0, "at least the first knife stuck");
    const sent = await logLine(page, /score (\d+) on board "([^"]+)" sent to the server \(run (\d+)\)/);
    const [score, board, run] = [Number(sent[1]), sent[2], Number(sent[3])];
    assert.equal(score, over.score);
    const verdict = await settled(boards.base, run);
    assert.equal(verdict.status, "accepted", "the server's replay of the browser's run gives its score: " + JSON.stringify(verdict));
    const top = (await serverGet(boards.base, `/v1/boards/${board}/top`)).json;
    assert.deepEqual(top.entries.map((e) => [e.name, e.score]), [["Ada", score]]);

    // The leaderboards screen shows the server's board (bench/web/boards.mjs times this read).
    await touchElement(page, "LeaderboardButton");
    await untilText(page, "LeaderboardsRow1Name", (v) => v === "Ada");
    assert.equal(await text(page, "LeaderboardsRow1Score"), String(score));
    assert.doesNotMatch(await text(page, "LeaderboardsNote") || "", /Offline/);
    await page.waitForTimeout(600);
    await shot(page, "online-leaderboards-412x915");

    // Watching the row's run: fetched from the server, played in a frame over the page with
    // the desktop's replay player, to the same score; then the game is back where it was.
    await touchElement(page, "LeaderboardsRow1");
    await page.waitForFunction(() => document.getElementById("watch"), null, { timeout: 15000 });
    assert.equal((await state(page)).watching, true);
    await page.waitForTimeout(2500);
    await shot(page, "watching-412x915");
    await page.waitForFunction(() => Bladewheel.lastWatch, null, { timeout: 120000 });
    const watched = await page.evaluate(() => Bladewheel.lastWatch);
    assert.deepEqual(watched, { score, error: "" }, "the replay ends on the run's own score");
    await until(page, "the game back", (s) => !s.watching && !s.paused, 10000);
    assert.ok((await state(page)).scenes.includes("gameover"), "back on the game-over card under the leaderboards");
    await touchElement(page, "LeaderboardsCloseButton");
    await page.waitForTimeout(300);

    // The server cut: a run on another target waits in games.db, the screen says offline.
    await stopBoards(boards);
    await touchElement(page, "QuitButton");
    await until(page, "the menu", (s) => s.mode === "Menu" && s.scenes.includes("menu") && !s.scenes.includes("gameover"));
    await touchElement(page, "TargetNext");
    await page.waitForTimeout(800);
    const second = await quickRun(page);
    assert.ok(second.score > 0);
    await until(page, "the run queued, the server offline", (s) => s.queued === 1 && s.connection === "offline", 20000);
    // The game-over card's WATCH plays the run just played, offline too, and comes back to the card.
    const watchedBefore = await page.evaluate(() => Bladewheel.watched || 0);
    await touchElement(page, "WatchButton");
    await page.waitForFunction((n) => (Bladewheel.watched || 0) > n, watchedBefore, { timeout: 120000 });
    assert.deepEqual(await page.evaluate(() => Bladewheel.lastWatch), { score: second.score, error: "" });
    await until(page, "the card back", (s) => !s.watching && !s.paused && s.scenes.includes("gameover"), 10000);
    await touchElement(page, "LeaderboardButton");
    await untilElement(page, "LeaderboardsCloseButton");
    await untilText(page, "LeaderboardsNote", (v) => /Offline/.test(v || ""));
    await page.waitForTimeout(600);
    await shot(page, "offline-leaderboards-412x915");

    // A reload keeps it (games.db is in the saves), and it still waits.
    await page.waitForTimeout(1000);
    await loadGame(page, `${baseUrl}?server=${encodeURIComponent(boards.base)}`);
    await until(page, "signed in again", (s) => s.player === "Ada" && s.queued === 1, 20000);

    // The server back: opening the leaderboards retries, the run goes and is accepted.
    boards = await startBoards(port, db, pageOrigin, path.join(dir, "server.log"));
    await touchElement(page, "LeaderboardButton");
    await until(page, "the queue sent", (s) => s.queued === 0 && s.connection === "online", 60000);
    const late = await logLine(page, /score (\d+) on board "([^"]+)" sent to the server \(run (\d+)\)/);
    assert.notEqual(late[2], board, "the second run was on another target's board");
    assert.equal(Number(late[1]), second.score);
    assert.equal((await settled(boards.base, Number(late[3]))).status, "accepted");
    const secondTop = (await serverGet(boards.base, `/v1/boards/${late[2]}/top`)).json;
    assert.deepEqual(secondTop.entries.map((e) => [e.name, e.score]), [["Ada", second.score]]);
    assert.deepEqual(faults(), []);
  } finally {
    await browser.close();
    await stopBoards(boards);
  }
});

// Signs in as `name` through the leaderboards button and closes the leaderboards again.
async function signIn(page, name) {
  await touchElement(page, "LeaderboardButton");
  await untilElement(page, "SignInOkButton");
  await page.focus("#canvas");
  await page.waitForTimeout(300);
  await page.keyboard.type(name, { delay: 50 });
  await untilText(page, "SignInFieldText", (v) => (v || "").startsWith(name), 5000);
  await touchElement(page, "SignInOkButton");
  await until(page, "signed in", (s) => s.player === name);
  await untilElement(page, "LeaderboardsCloseButton");
  await touchElement(page, "LeaderboardsCloseButton");
  await page.waitForTimeout(500);
}

test("a link to another server is used only once the player confirms it on the notice: declining keeps the runs going to the old server, accepting switches", async (t) => {
  if (!fs.existsSync(serverProgram)) { t.skip(`no ${serverProgram} (build the desktop build first)`); return; }
  const dir = tempDir("link");
  const pageOrigin = new URL(baseUrl).origin;
  const [portA, portB] = [await freePort(), await freePort()];
  const first = await startBoards(portA, path.join(dir, "a.db"), pageOrigin, path.join(dir, "a.log"));
  const other = await startBoards(portB, path.join(dir, "b.db"), pageOrigin, path.join(dir, "b.log"));
  const browser = await openBrowser(path.join(dir, "profile"));
  const link = (boards) => `${baseUrl}?server=${encodeURIComponent(boards.base)}`;
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);

    // The player's own server, confirmed once on a first link.
    await loadAsked(page, link(first));
    assert.equal((await state(page)).connection, "local", "not used before the player says so");
    assert.match(await text(page, "ServerNoticeCurrent"), /this device/);
    await touchElement(page, "ServerNoticeSwitchButton");
    await untilMenu(page);
    assert.equal((await state(page)).connection, "online");
    await signIn(page, "Ada");

    // A link to another server: the notice names its host and the current one; the game
    // plays on the current one meanwhile, and declining keeps it.
    await loadAsked(page, link(other));
    assert.match(await text(page, "ServerNoticeText"), new RegExp(`127\\.0\\.0\\.1:${portB}`));
    assert.match(await text(page, "ServerNoticeCurrent"), new RegExp(`127\\.0\\.0\\.1:${portA}`));
    await page.waitForTimeout(600);
    await shot(page, "server-notice-412x915");
    await touchElement(page, "ServerNoticeKeepButton");
    await untilMenu(page);
    await until(page, "signed in on the kept server", (s) => s.player === "Ada" && s.connection === "online", 20000);
    const over = await quickRun(page);
    assert.ok(over.score > 0);
    const sent = await logLine(page, /score (\d+) on board "([^"]+)" sent to the server \(run (\d+)\)/);
    assert.equal((await settled(first.base, Number(sent[3]))).status, "accepted", "the run went to the kept server");
    assert.deepEqual((await serverGet(first.base, `/v1/boards/${sent[2]}/top`)).json.entries.map((e) => e.score), [over.score]);
    assert.deepEqual((await serverGet(other.base, `/v1/boards/${sent[2]}/top`)).json.entries, [], "nothing reached the link's server");

    // Declined, nothing was kept: the same link asks again; accepting switches, and the next
    // visit without a link stays on the new server with no question.
    await loadAsked(page, link(other));
    await touchElement(page, "ServerNoticeSwitchButton");
    await untilMenu(page);
    await logLine(page, new RegExp(`leaderboards on http://127\\.0\\.0\\.1:${portB}`), 10000);
    await page.waitForTimeout(1000);
    await loadGame(page, baseUrl);
    await logLine(page, new RegExp(`leaderboards on http://127\\.0\\.0\\.1:${portB}`), 10000);
    await page.waitForTimeout(1500);
    assert.equal(await element(page, "ServerNoticeKeepButton"), null, "the kept server asks nothing");
    assert.deepEqual(errors.filter((e) => !/Failed to load resource/.test(e)), []);
  } finally {
    await browser.close();
    await stopBoards(first);
    await stopBoards(other);
  }
});

test("without a server, the game-over card's WATCH plays the run in place to its own score and the card comes back", async () => {
  const browser = await openBrowser(tempDir("watch"));
  try {
    const page = browser.pages()[0] || (await browser.newPage());
    const errors = watch(page);
    await loadGame(page);
    assert.equal((await state(page)).connection, "local");
    const over = await quickRun(page);
    await touchElement(page, "WatchButton");
    await page.waitForFunction(() => document.getElementById("watch"), null, { timeout: 15000 });
    await page.waitForFunction(() => Bladewheel.lastWatch, null, { timeout: 120000 });
    assert.deepEqual(await page.evaluate(() => Bladewheel.lastWatch), { score: over.score, error: "" });
    const back = await until(page, "the card back", (s) => !s.watching && !s.paused, 10000);
    assert.ok(back.scenes.includes("gameover"));
    assert.equal(back.score, over.score, "the game under the replay is where it was");
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
