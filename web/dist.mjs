// Writes the folder a static host serves: the game's files under names that carry a hash of
// their bytes (so they can be cached for good), the page that names them (to be revalidated),
// the web app manifest and a service worker that keeps this build's files for playing offline,
// and a .br and a .gz copy beside each file for hosts that serve those as they are.
//   node web/dist.mjs BUILD_DIR DIST_DIR
import { createHash } from "node:crypto";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const HASHED = ["coopdash.js", "coopdash.wasm", "coopdash.data", "coopdash_page.js",
                "icon-192.png", "icon-512.png"];

function hashed(name, bytes) {
  const hash = createHash("sha256").update(bytes).digest("hex").slice(0, 12);
  const dot = name.lastIndexOf(".");
  return `${name.slice(0, dot)}.${hash}${name.slice(dot)}`;
}

async function put(dir, name, bytes) {
  await writeFile(join(dir, name), bytes);
  await writeFile(join(dir, name + ".gz"), gzipSync(bytes, { level: 9 }));
  await writeFile(join(dir, name + ".br"), brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }));
}

export async function writeDist(build, dist) {
  await rm(dist, { recursive: true, force: true });
  await mkdir(dist, { recursive: true });
  const names = {};
  for (const name of HASHED) {
    const bytes = await readFile(join(build, name));
    names[name] = hashed(name, bytes);
    await put(dist, names[name], bytes);
  }
  const manifest = {
    name: "Coop Dash",
    short_name: "Coop Dash",
    description: "A chicken runs an endless three-lane road.",
    start_url: "./",
    scope: "./",
    display: "standalone",
    orientation: "any",
    background_color: "#1d2433",
    theme_color: "#1d2433",
    icons: [
      { src: names["icon-192.png"], sizes: "192x192", type: "image/png" },
      { src: names["icon-512.png"], sizes: "512x512", type: "image/png", purpose: "any maskable" },
    ],
  };
  await put(dist, "manifest.webmanifest", Buffer.from(JSON.stringify(manifest, null, 2)));
  // The worker names this build's files: a new build is a new worker, which keeps the new
  // files and drops the old ones.
  const build_id = createHash("sha256").update(Object.values(names).join(" ")).digest("hex")
    .slice(0, 12);
  const worker = (await readFile(new URL("./sw.js", import.meta.url), "utf8"))
    .replace('"coopdash-dev"', JSON.stringify("coopdash-" + build_id))
    .replace("[/* FILES */]", JSON.stringify(["./", "index.html", "manifest.webmanifest",
                                             ...Object.values(names)]));
  await put(dist, "sw.js", Buffer.from(worker));
  // The page finds the hashed names in a map ahead of its own script.
  let page = await readFile(join(build, "index.html"), "utf8");
  const map = `<script>var coopdashFiles = ${JSON.stringify(names)};</script>\n`;
  page = page
    .replace('<script src="coopdash_page.js"></script>',
             `${map}<script src="${names["coopdash_page.js"]}"></script>`)
    .replace('<script async src="coopdash.js"></script>',
             `<script async src="${names["coopdash.js"]}"></script>`)
    .replace("</title>", `</title>\n<link rel="manifest" href="manifest.webmanifest">\n` +
             `<link rel="apple-touch-icon" href="${names["icon-192.png"]}">`);
  if (!page.includes(names["coopdash.js"]) || !page.includes(names["coopdash_page.js"]))
    throw new Error("index.html does not load the game's scripts as expected");
  await put(dist, "index.html", Buffer.from(page));
  return names;
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const [build, dist] = process.argv.slice(2);
  if (!build || !dist) {
    console.error("usage: node web/dist.mjs BUILD_DIR DIST_DIR");
    process.exit(2);
  }
  const names = await writeDist(build, dist);
  console.log(`wrote ${dist}: ${Object.values(names).join(", ")}, index.html`);
}
