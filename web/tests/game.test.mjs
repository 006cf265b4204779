// The web build in headless Chromium: what it draws, touch, mouse and keys, pause on a hidden
// tab, the canvas following the window, saves and made sounds across a reload.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { BUILD, colourShares, frames, openGame, startBrowser, state, waitForGame } from "./browser.mjs";

const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
// Sampled from the game's own frames.
const ROAD = [112, 120, 141];
const CHICKEN_WHITE = [250, 250, 250];
const PAUSE_ORANGE = [255, 140, 31];

let b;
before(async () => {
  b = await startBrowser();
});
after(async () => {
  await b?.close();
});

// A fresh browser profile (its own storage) with the game open, `initScript` run in the page
// before its own; the page's console errors fail the test at the end.
async function withGame(t, options, body, query = "?scene=Game_Scene", initScript = null) {
  // The offline test has the service worker; here it would stand between the page and the
  // test's routes.
  const context = await b.browser.newContext({ deviceScaleFactor: 1, serviceWorkers: "block",
                                               ...PHONE, ...options });
  if (initScript) await context.addInitScript(initScript);
  // Nothing leaves this machine: addresses the game opens get a blank page from here.
  await context.route((url) => url.hostname !== "127.0.0.1",
                      (route) => route.fulfill({ contentType: "text/html", body: "" }));
  try {
    const page = await openGame(context, b.url + query);
    await body(page, context);
    assert.deepEqual(page.problems, [], "console errors");
  } finally {
    await context.close();
  }
}

// The address of one of the game's files, whether served under its name or a hashed one.
function served(name) {
  const dot = name.lastIndexOf(".");
  const base = name.slice(0, dot).replace(".", "\\.");
  return new RegExp(`/${base}(\\.[0-9a-f]{12})?\\${name.slice(dot)}(\\?.*)?$`);
}

async function waitFor(page, predicate, arg, timeout = 30000) {
  await page.waitForFunction(predicate, arg, { timeout });
  return state(page);
}

// A finger's drag across the canvas, a few frames per step, as a person swipes.
async function touchSwipe(page, context, from, to, steps = 5) {
  const cdp = await context.newCDPSession(page);
  const at = (k) => ({ x: from.x + (to.x - from.x) * k, y: from.y + (to.y - from.y) * k });
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [at(0)] });
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(16);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [at(i / steps)] });
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

async function tapControl(page, name) {
  const r = await page.evaluate((n) => window.coopdash.controlRect(n), name);
  assert.ok(r, `${name} is on screen`);
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
}

describe("drawing", () => {
  test("WebGL 2 draws the road, the chicken and the HUD", async (t) => {
    await withGame(t, { deviceScaleFactor: 3 }, async (page) => {
      const gl = await page.evaluate(() => {
        const g = document.getElementById("canvas").getContext("webgl2");
        return g && g.getParameter(g.VERSION);
      });
      assert.match(String(gl), /WebGL 2\.0/);
      await frames(page, 20);
      // A picture taken while the pause button stays put (the banner's arrival moves the HUD).
      const rect = () =>
        page.evaluate(() => JSON.stringify(window.coopdash.controlRect("PauseButton")));
      let png, before, after;
      for (let tries = 0; tries < 10 && (!png || before !== after); ++tries) {
        before = await rect();
        png = await page.screenshot();
        after = await rect();
      }
      assert.equal(before, after, "the HUD settles");
      await writeFile(join(BUILD, "portrait.png"), png);
      const bottom = await colourShares(page, png, { road: ROAD },
                                        { region: { x: 0, y: 0.5, width: 1, height: 0.5 } });
      assert.ok(bottom.road > 0.2, `road covers ${bottom.road} of the lower half`);
      const runner = await colourShares(page, png, { white: CHICKEN_WHITE },
                                        { region: { x: 0.4, y: 0.6, width: 0.2, height: 0.12 } });
      assert.ok(runner.white > 0.05, `chicken white covers ${runner.white} of its place`);
      // The HUD's pause button, where the game lays it out.
      const r = JSON.parse(after);
      const { width, height } = PHONE.viewport;
      const region = { x: r.x / width, y: r.y / height, width: r.width / width,
                       height: r.height / height };
      const button = await colourShares(page, png, { pause: PAUSE_ORANGE }, { region });
      assert.ok(button.pause > 0.3, `pause orange covers ${button.pause} of its button`);
    });
  });

  test("the loading page shows the downloads' progress, then gives way to the game", async () => {
    const context = await b.browser.newContext({ serviceWorkers: "block", ...PHONE });
    try {
      let release;
      const held = new Promise((ok) => (release = ok));
      await context.route(served("coopdash.wasm"), async (route) => {
        await held;
        await route.continue();
      });
      const page = await context.newPage();
      await page.goto(b.url);
      // The data arrives while the code is held back: half the bar.
      await page.waitForFunction(() => document.getElementById("fill").style.width === "50%",
                                 null, { timeout: 30000 });
      assert.equal(await page.textContent("#status"), "Downloading…");
      assert.equal(await page.isVisible("#loading"), true);
      release();
      await waitForGame(page);
      assert.equal(await page.isVisible("#loading"), false);
    } finally {
      await context.close();
    }
  });

  // As the browser reports it: compressed on a cold load, next to nothing on a warm reload.
  test("a cold load transfers at most 1.5 MB, a warm reload at most 50 KB", async () => {
    const context = await b.browser.newContext({ deviceScaleFactor: 1, ...PHONE });
    try {
      const page = await openGame(context, b.url + "?scene=MainMenu_Scene");
      const transferred = () => page.evaluate(() =>
        performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
          .reduce((n, e) => n + e.transferSize, 0));
      const cold = await transferred();
      await page.reload();
      await waitForGame(page);
      const warm = await transferred();
      console.log(`transferred: cold ${(cold / 1e6).toFixed(2)} MB, warm ${(warm / 1e3).toFixed(1)} KB`);
      assert.ok(cold <= 1.5e6, `cold load ${cold} bytes`);
      assert.ok(warm <= 50e3, `warm reload ${warm} bytes`);
    } finally {
      await context.close();
    }
  });

  // Installed as an app: the manifest names it and its icons, and the service worker keeps
  // the build's files, so that a second visit plays with the network off.
  test("a second visit plays offline", async () => {
    const context = await b.browser.newContext({ deviceScaleFactor: 1, ...PHONE });
    try {
      const page = await openGame(context, b.url + "?scene=MainMenu_Scene");
      const manifest = await page.evaluate(async () =>
        (await fetch(document.querySelector("link[rel=manifest]").href)).json());
      assert.equal(manifest.display, "standalone");
      assert.deepEqual(manifest.icons.map((i) => i.sizes), ["192x192", "512x512"]);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null,
                                 { timeout: 30000 });
      await context.setOffline(true);
      await page.reload();
      await waitForGame(page);
      await frames(page, 30);
      assert.equal((await state(page)).scene, "MainMenu_Scene");
      assert.deepEqual(page.problems, [], "console errors");
    } finally {
      await context.close();
    }
  });

  test("a file cut off in its download says so, and Retry starts the game", async () => {
    for (const file of ["coopdash.wasm", "coopdash.data", "coopdash.js"]) {
      const context = await b.browser.newContext({ deviceScaleFactor: 1, serviceWorkers: "block",
                                                   ...PHONE });
      try {
        let cut = true;
        await context.route(served(file), (route) => {
          if (!cut) return route.continue();
          cut = false;
          return route.abort("connectionreset");
        });
        const page = await context.newPage();
        await page.goto(b.url + "?scene=MainMenu_Scene");
        await page.waitForSelector("#retry:not([hidden])", { timeout: 30000 });
        const said = () => page.textContent("#status");
        assert.match(await said(), /^Coop Dash stopped: /, file);
        // The other download's progress does not write over the message.
        await page.waitForTimeout(1500);
        assert.match(await said(), /^Coop Dash stopped: /, file);
        await page.click("#retry");
        await waitForGame(page);
        assert.equal((await state(page)).scene, "MainMenu_Scene", file);
      } finally {
        await context.close();
      }
    }
  });

  test("the canvas follows the window's size and pixel density, and a turn mid-run", async (t) => {
    await withGame(t, { deviceScaleFactor: 2 }, async (page) => {
      let s = await state(page);
      assert.deepEqual([s.width, s.height], [780, 1688]);
      // Turned on its side mid-run and back: the run goes on, and the keys still steer it.
      await page.setViewportSize({ width: 844, height: 390 });
      s = await waitFor(page, () => window.coopdash.state().width === 1688);
      assert.deepEqual([s.width, s.height], [1688, 780]);
      await frames(page, 20);
      await page.keyboard.press("ArrowLeft");
      s = await waitFor(page, () => window.coopdash.state().lane === 0, null, 5000);
      assert.equal(s.scene, "Game_Scene");
      assert.equal(s.paused, false);
      await page.setViewportSize({ width: 390, height: 844 });
      s = await waitFor(page, () => window.coopdash.state().width === 780);
      await frames(page, 20);
      assert.equal((await state(page)).scene, "Game_Scene");
    });
  });

  test("frame rate at a phone's size", async (t) => {
    await withGame(t, {}, async (page) => {
      await page.waitForTimeout(4000);
      const s = await state(page);
      t.diagnostic(`${s.fps.toFixed(1)} frames a second at ${s.width}x${s.height}`);
      console.log(`web: ${s.fps.toFixed(1)} frames a second at ${s.width}x${s.height}`);
      assert.ok(s.fps > 1, `${s.fps} frames a second`);
    });
  });
});

describe("input", () => {
  test("a touch swipe changes lanes both ways", async (t) => {
    await withGame(t, {}, async (page, context) => {
      assert.equal((await state(page)).lane, 1);
      await touchSwipe(page, context, { x: 150, y: 500 }, { x: 280, y: 500 });
      let s = await waitFor(page, () => window.coopdash.state().lane === 2);
      await page.waitForFunction(() => window.coopdash.state().x > 1, null, { timeout: 10000 });
      await touchSwipe(page, context, { x: 280, y: 500 }, { x: 150, y: 500 });
      s = await waitFor(page, () => window.coopdash.state().lane === 1);
      assert.equal(s.scene, "Game_Scene");
    });
  });

  test("a mouse drag and the arrow keys change lanes; Escape pauses and resumes", async (t) => {
    await withGame(t, { hasTouch: false, isMobile: false }, async (page) => {
      await page.mouse.move(250, 500);
      await page.mouse.down();
      for (let x = 230; x >= 120; x -= 20) {
        await page.mouse.move(x, 500);
        await page.waitForTimeout(16);
      }
      await page.mouse.up();
      await waitFor(page, () => window.coopdash.state().lane === 0);
      await page.keyboard.press("ArrowRight");
      await waitFor(page, () => window.coopdash.state().lane === 1);
      await page.keyboard.press("Escape");
      await waitFor(page, () => window.coopdash.state().paused === true);
      await page.keyboard.press("Escape");
      await waitFor(page, () => window.coopdash.state().paused === false);
    });
  });

  test("a tap presses the pause button, and one on resume plays on", async (t) => {
    await withGame(t, {}, async (page) => {
      assert.equal((await state(page)).paused, false);
      await tapControl(page, "PauseButton");
      await waitFor(page, () => window.coopdash.state().paused === true);
      await tapControl(page, "Resume");
      await waitFor(page, () => window.coopdash.state().paused === false);
    });
  });

  test("hiding the tab pauses the run", async (t) => {
    await withGame(t, {}, async (page) => {
      await frames(page, 5);
      await page.evaluate(() => {
        Object.defineProperty(document, "hidden", { value: true, configurable: true });
        Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      await waitFor(page, () => window.coopdash.state().paused === true, null, 5000);
    });
  });
});

describe("game controller", () => {
  // The browser's gamepad, as its Gamepad API reports one with the standard layout: the d-pad
  // is buttons 12 to 15, Start is 9.
  test("the d-pad changes lanes once a push and Start pauses, through the Gamepad API",
       async (t) => {
    await withGame(t, {}, async (page) => {
      await page.evaluate(() => {
        const pad = {
          id: "Test pad", index: 0, connected: true, mapping: "standard", timestamp: 0,
          axes: [0, 0, 0, 0],
          buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
        };
        window.testPad = pad;
        navigator.getGamepads = () => [pad];
        window.setPadButton = (i, down) => {
          pad.buttons[i] = { pressed: down, touched: down, value: down ? 1 : 0 };
          pad.timestamp += 1;
        };
        const e = new Event("gamepadconnected");
        e.gamepad = pad;
        window.dispatchEvent(e);
      });
      await frames(page, 10);
      const push = async (button) => {
        await page.evaluate((b) => window.setPadButton(b, true), button);
        await frames(page, 12);
        await page.evaluate((b) => window.setPadButton(b, false), button);
        await frames(page, 12);
      };
      assert.equal((await state(page)).lane, 1);
      await push(15);  // right, held for a dozen frames: one lane
      await waitFor(page, () => window.coopdash.state().lane === 2, null, 5000);
      await push(14);
      await push(14);
      await waitFor(page, () => window.coopdash.state().lane === 0, null, 5000);
      await push(9);
      await waitFor(page, () => window.coopdash.state().paused === true, null, 5000);
    });
  });
});

describe("addresses", () => {
  test("a link button opens its web address in a new tab", async (t) => {
    await withGame(t, {}, async (page, context) => {
      await page.waitForFunction(() => window.coopdash.controlRect("Terms"), null,
                                 { timeout: 30000 });
      const opened = context.waitForEvent("page", { timeout: 15000 });
      await tapControl(page, "Terms");
      const tab = await opened;
      // A new tab may be reported before its address is set.
      await tab.waitForURL(/^https:\/\/.+\/terms$/, { waitUntil: "commit", timeout: 10000 })
        .catch(() => {});
      assert.match(tab.url(), /^https:\/\/.+\/terms$/);
      assert.equal((await state(page)).scene, "Loading_Scene");
    }, "?scene=Loading_Scene");
  });
});

describe("sounds", () => {
  // A phone's autoplay rule, which this headless browser does not apply by itself: sound
  // starts suspended, and resuming works only while the page has the player's activation,
  // which a touch gives when it ends (touchend, pointerup), not when it starts. As on a phone,
  // the touch makes no stand-in mouse events afterwards.
  test("a tap alone starts the sound where only a completed tap may", async (t) => {
    await withGame(t, {}, async (page) => {
      const sound = () => page.evaluate(() => window.Module.SDL2.audioContext.state);
      await page.waitForFunction(() => window.Module.SDL2 && window.Module.SDL2.audioContext,
                                 null, { timeout: 30000 });
      assert.equal(await sound(), "suspended", "no sound before the player's first input");
      // A tap on the lawn beside the chicken: nothing there to press.
      await page.touchscreen.tap(40, 420);
      await page.waitForFunction(() => window.Module.SDL2.audioContext.state === "running",
                                 null, { timeout: 10000 });
    }, "?scene=MainMenu_Scene", () => {
      // The driver's touches count as activation from their start; a phone's from their end.
      let activated = false;
      for (const type of ["touchend", "pointerup", "click", "keydown"]) {
        window.addEventListener(type, () => { activated = true; }, { capture: true });
      }
      window.addEventListener("touchend", (e) => e.preventDefault(),
                              { capture: true, passive: false });
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(...a) {
          super(...a);
          super.suspend();
        }
        resume() {
          // Refused, the browser leaves the promise waiting, as if it might start later.
          if (!activated || !navigator.userActivation.isActive) return new Promise(() => {});
          return super.resume();
        }
      };
    });
  });

  test("a second visit reads the made sounds back and makes none", async (t) => {
    await withGame(t, {}, async (page) => {
      const all = 20;
      const first = await waitFor(page, () => window.coopdash.state().sounds.done, null, 90000);
      assert.deepEqual(first.sounds, { made: all, loaded: 0, done: true });
      // Each written clip asked for a copy to the browser's storage.
      await page.waitForFunction(() => !window.coopdash.savesPending(), null, { timeout: 30000 });
      await page.reload();
      await waitForGame(page);
      const again = await waitFor(page, () => window.coopdash.state().sounds.done, null, 30000);
      assert.deepEqual(again.sounds, { made: 0, loaded: all, done: true });
      assert.equal(again.scene, "MainMenu_Scene");
    }, "?scene=MainMenu_Scene");
  });
});

// The store's folder as the browser keeps it: file path to size in bytes.
function storedFiles(page) {
  return page.evaluate(() => new Promise((ok, fail) => {
    const open = indexedDB.open("/coopdash");
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const files = {};
      const cursor = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
      cursor.onerror = () => fail(cursor.error);
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return ok(files);
        files[c.key] = c.value.contents ? c.value.contents.length : 0;
        c.continue();
      };
    };
  }));
}

describe("saves", () => {
  // With the Web Locks API, and where a browser has none, through a BroadcastChannel.
  test("a second tab never writes over the first's saves, and takes the game over on asking",
       async () => {
    for (const locks of [true, false]) {
      const context = await b.browser.newContext({ deviceScaleFactor: 1, ...PHONE });
      try {
        if (!locks) {
          await context.addInitScript(() => {
            Object.defineProperty(navigator, "locks", { value: undefined, configurable: true });
          });
        }
        // The first tab plays a run to its end: its record is saved.
        const first = await openGame(context, b.url + "?scene=Game_Scene");
        const ended = await waitFor(first, () => window.coopdash.state().highScore > 0, null,
                                    90000);
        await first.waitForFunction(() => !window.coopdash.savesPending(), null,
                                    { timeout: 10000 });
        // The second waits and says why; nothing of it has started.
        const second = await context.newPage();
        await second.goto(b.url + "?scene=MainMenu_Scene");
        await second.waitForSelector("#elsewhere:not([hidden])", { timeout: 30000 });
        assert.match(await second.textContent("#elsewhere"), /open in another tab/);
        assert.ok(!(await second.evaluate(() =>
          document.getElementById("loading").classList.contains("done"))));
        // Moved here, it reads the first tab's record, and the first stops saving.
        await second.click("#takeover");
        await waitForGame(second);
        assert.equal((await state(second)).highScore, ended.highScore, `locks: ${locks}`);
        await first.waitForFunction(() => /another tab/.test(document.getElementById("status")
          .textContent), null, { timeout: 10000 });
      } finally {
        await context.close();
      }
    }
  });

  // The game plays on in memory and says once, on the page, that progress cannot be kept.
  test("no IndexedDB, site data blocked, or a 1 KiB quota: the game plays and tells", async () => {
    const cases = [
      ["no IndexedDB", () => {
        Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true });
      }],
      ["site data blocked", () => {
        IDBFactory.prototype.open = () => {
          throw new DOMException("The user denied permission to access the database.",
                                 "SecurityError");
        };
      }],
      ["a 1 KiB quota", () => { window.coopdashSyncPatienceMs = 2000; }],
    ];
    for (const [name, init] of cases) {
      const context = await b.browser.newContext({ deviceScaleFactor: 1, ...PHONE });
      try {
        await context.addInitScript(init);
        const page = await context.newPage();
        if (name === "a 1 KiB quota") {
          const cdp = await context.newCDPSession(page);
          await cdp.send("Storage.overrideQuotaForOrigin",
                         { origin: new URL(b.url).origin, quotaSize: 1024 });
        }
        await page.goto(b.url + "?scene=Game_Scene");
        await waitForGame(page);
        await frames(page, 30);
        await page.waitForSelector("#note:not([hidden])", { timeout: 30000 });
        assert.match(await page.textContent("#note"), /cannot be kept/, name);
        // It plays on, and keeps what it can for this visit: the run's record.
        const ended = await waitFor(page, () => window.coopdash.state().highScore > 0, null,
                                    90000);
        assert.ok(ended.highScore > 0, name);
      } finally {
        await context.close();
      }
    }
  });

  test("a run's record survives a reload", async (t) => {
    await withGame(t, {}, async (page) => {
      assert.equal((await state(page)).highScore, 0);
      // With nobody steering, the run ends at the first obstacle in the middle lane.
      const ended = await waitFor(page, () => window.coopdash.state().highScore > 0, null, 90000);
      // The write itself copied the store to the browser's storage, its log folded in.
      await page.waitForFunction(() => !window.coopdash.savesPending(), null, { timeout: 10000 });
      const files = await storedFiles(page);
      assert.ok(files["/coopdash/progress.db"] > 0, JSON.stringify(files));
      assert.ok(!files["/coopdash/progress.db-wal"], "an empty or no log beside it");
      await page.reload();
      await page.waitForFunction(() => window.coopdash &&
        document.getElementById("loading").classList.contains("done"), null, { timeout: 60000 });
      const again = await state(page);
      assert.equal(again.highScore, ended.highScore);
      assert.equal(again.scene, "Game_Scene");
    });
  });
});

describe("daily run", () => {
  test("a daily try's ghost is shared as a download and raced from the file picker", async (t) => {
    const file = join(BUILD, `shared-${process.pid}.ghost`);
    const junk = join(BUILD, `junk-${process.pid}.ghost`);
    t.after(() => Promise.all([rm(file, { force: true }), rm(junk, { force: true })]));
    // One player: a daily try (nobody steers: it ends at the first obstacle), then the menu,
    // which keeps it as the day's ghost, and its download from the best-runs panel.
    await withGame(t, {}, async (page) => {
      await page.waitForFunction(() => window.coopdash.controlRect("Menu"), null,
                                 { timeout: 90000 });
      await tapControl(page, "Menu");
      await waitFor(page, () => window.coopdash.controlRect("Records"), null, 60000);
      await tapControl(page, "Records");
      await waitFor(page, () => window.coopdash.controlRect("ShareGhost"), null, 10000);
      const download = page.waitForEvent("download", { timeout: 15000 });
      await tapControl(page, "ShareGhost");
      const saved = await download;
      assert.match(saved.suggestedFilename(), /^coopdash-ghost-\d{4}-\d\d-\d\d\.ghost$/);
      await saved.saveAs(file);
    }, "?scene=Game_Scene&daily=1");

    // Another player, the same day: a file that is no ghost is refused on the panel, the
    // shared one is chosen, and their daily run races it.
    await writeFile(junk, "not a ghost at all");
    await withGame(t, {}, async (page) => {
      await waitFor(page, () => window.coopdash.controlRect("Records"), null, 60000);
      await tapControl(page, "Records");
      await waitFor(page, () => window.coopdash.controlRect("RaceGhost"), null, 10000);
      for (const [chosen, said] of [[junk, /^No ghost: not a ghost file/],
                                    [file, /^A ghost of score \d+ is chosen/]]) {
        const chooser = page.waitForEvent("filechooser", { timeout: 15000 });
        await tapControl(page, "RaceGhost");
        await (await chooser).setFiles(chosen);
        const s = await waitFor(page, (re) => new RegExp(re).test(window.coopdash.state().ghostNote),
                                said.source, 10000);
        assert.match(s.ghostNote, said);
      }
      await tapControl(page, "BestRunsClose");
      await waitFor(page, () => window.coopdash.controlRect("Daily"), null, 10000);
      await tapControl(page, "Daily");
      const racing = await waitFor(page, () => window.coopdash.state().ghost === true, null, 60000);
      assert.equal(racing.scene, "Game_Scene");
    }, "?scene=MainMenu_Scene");
  });
});
