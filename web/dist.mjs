// Writes the folder a static host serves: the game's files under names that carry a hash of
// their bytes (so they can be cached for good), the page that names them (to be revalidated),
// and a .br and a .gz copy beside each file for hosts that serve those as they are.
//   node web/dist.mjs BUILD_DIR DIST_DIR
import { createHash } from "node:crypto";
import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const HASHED = ["coopdash.js", "coopdash.wasm", "coopdash.data", "coopdash_page.js"];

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
  // The page finds the hashed names in a map ahead of its own script.
  let page = await readFile(join(build, "index.html"), "utf8");
  const map = `<script>var coopdashFiles = ${JSON.stringify(names)};</script>\n`;
  page = page
    .replace('<script src="coopdash_page.js"></script>',
             `${map}<script src="${names["coopdash_page.js"]}"></script>`)
    .replace('<script async src="coopdash.js"></script>',
             `<script async src="${names["coopdash.js"]}"></script>`);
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
