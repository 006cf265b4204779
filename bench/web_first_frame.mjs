// The browser build's first drawn frame (the loading scene, as a player opens the game) with a
// warm cache: ten loads of the hosting folder at a phone's 390x844 at 3x in headless Chromium,
// after one that fills the cache; prints each load's time from navigation to the first frame
// and their median.
//   bash scripts/web.sh --build && COOPDASH_WEB_BUILD=build-web/dist node bench/web_first_frame.mjs [LOADS]
import { startBrowser } from "../web/tests/browser.mjs";

const loads = Number(process.argv[2] || 10);
const b = await startBrowser();
try {
  const context = await b.browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
  });
  const page = await context.newPage();
  const firstFrame = async () => {
    await page.goto(b.url);
    await page.waitForFunction(() => window.coopdashFirstFrameMs !== undefined, null,
                               { timeout: 60000 });
    return page.evaluate(() => window.coopdashFirstFrameMs);
  };
  await firstFrame();  // fills the cache (and the service worker's)
  const times = [];
  for (let i = 0; i < loads; ++i) times.push(await firstFrame());
  const sorted = [...times].sort((x, y) => x - y);
  const median = sorted.length % 2 ? sorted[(sorted.length - 1) / 2]
    : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
  console.log(`first drawn frame, warm cache, 390x844 at 3x: ${times.map((t) => t.toFixed(0)).join(" ")} ms`);
  console.log(`median of ${loads}: ${median.toFixed(0)} ms`);
} finally {
  await b.close();
}
