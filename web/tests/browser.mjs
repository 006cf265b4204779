// Shared by the browser tests: the built game served on 127.0.0.1 and a headless Chromium
// that draws WebGL 2 in software (SwiftShader), with what the page printed collected.
import { chromium } from "playwright-core";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "../serve.mjs";

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const BUILD = resolve(ROOT, process.env.COOPDASH_WEB_BUILD || "build-web");
const CHROMIUM = process.env.COOPDASH_CHROMIUM || "/usr/bin/chromium";

// `args`: more Chromium switches.
export async function startBrowser(args = []) {
  const { server, url } = await serve(BUILD);
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ["--no-sandbox", "--use-gl=angle", "--use-angle=swiftshader",
           "--enable-unsafe-swiftshader", ...args],
  });
  return {
    url,
    browser,
    async close() {
      await browser.close();
      await new Promise((ok) => server.close(ok));
    },
  };
}

// Opens the game in a page of the given size; resolves once its first scene runs. The page's
// console errors and uncaught exceptions gather in page.problems.
export async function openGame(context, url, { timeout = 60000 } = {}) {
  const page = await context.newPage();
  page.problems = [];
  page.on("console", (m) => {
    if (m.type() === "error") page.problems.push(m.text());
  });
  page.on("pageerror", (e) => page.problems.push(String(e)));
  await page.goto(url);
  await waitForGame(page, timeout);
  return page;
}

export async function waitForGame(page, timeout = 60000) {
  await page.waitForFunction(
    () => window.coopdash && document.getElementById("loading").classList.contains("done"),
    null, { timeout });
}

export const state = (page) => page.evaluate(() => window.coopdash.state());

// Waits until the game has drawn `frames` more frames.
export async function frames(page, count) {
  const start = (await state(page)).frame;
  await page.waitForFunction((n) => window.coopdash.state().frame >= n, start + count,
                             { timeout: 60000 });
}

// Decodes a PNG in the page and returns, for each named colour, the share of pixels within
// `tolerance` of it in each channel (inside the optional region, fractions of the picture).
export async function colourShares(page, png, colours, { tolerance = 12, region } = {}) {
  return page.evaluate(async ({ b64, colours, tolerance, region }) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    const r = region || { x: 0, y: 0, width: 1, height: 1 };
    const x0 = Math.floor(r.x * c.width), y0 = Math.floor(r.y * c.height);
    const w = Math.max(1, Math.floor(r.width * c.width));
    const h = Math.max(1, Math.floor(r.height * c.height));
    const d = g.getImageData(x0, y0, w, h).data;
    const out = {};
    for (const [name, [cr, cg, cb]] of Object.entries(colours)) {
      let n = 0;
      for (let i = 0; i < d.length; i += 4) {
        if (Math.abs(d[i] - cr) <= tolerance && Math.abs(d[i + 1] - cg) <= tolerance &&
            Math.abs(d[i + 2] - cb) <= tolerance) ++n;
      }
      out[name] = n / (d.length / 4);
    }
    return out;
  }, { b64: png.toString("base64"), colours, tolerance, region });
}
