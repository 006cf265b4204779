// A static file server for the built game, on the loopback address only.
//   node web/serve.mjs DIR [PORT]
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
};

// A name with a hash of its bytes in it never changes what it holds.
const HASHED_NAME = /\.[0-9a-f]{12}\.[a-z]+$/;

// The codings an Accept-Encoding header takes (those not given q=0).
function accepted(header) {
  const out = new Set();
  for (const part of header.split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

// The encoding to send `file` in: a .br or .gz copy beside it that the browser accepts.
async function encoded(file, header) {
  const takes = accepted(header);
  for (const [token, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
    if (!takes.has(token)) continue;
    try {
      if ((await stat(file + suffix)).isFile()) return { path: file + suffix, encoding: token };
    } catch {}
  }
  return { path: file, encoding: null };
}

// Serves the files under root; resolves once listening with { server, url }. A file with a
// .br or .gz copy is sent compressed to a browser that takes it (with Vary), hashed names are
// cached for good, everything else revalidates by its ETag.
export function serve(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
      let file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) throw new Error("outside");
      if ((await stat(file)).isDirectory()) file = join(file, "index.html");
      const { path: sent, encoding } = await encoded(file, req.headers["accept-encoding"] || "");
      const body = await readFile(sent);
      const etag = `"${createHash("sha1").update(body).digest("base64url")}"`;
      const headers = {
        "Content-Type": TYPES[extname(file)] || "application/octet-stream",
        "Cache-Control": HASHED_NAME.test(file) ? "public, max-age=31536000, immutable"
                                                : "no-cache",
        ETag: etag,
        Vary: "Accept-Encoding",
      };
      if (encoding) headers["Content-Encoding"] = encoding;
      if (req.headers["if-none-match"] === etag) {
        res.writeHead(304, headers);
        res.end();
        return;
      }
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(body);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found\n");
    }
  });
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      ok({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [root = "build-web", port = "8080"] = process.argv.slice(2);
  const { url } = await serve(root, Number(port));
  console.log(`Coop Dash is at ${url} (Ctrl+C stops it)`);
}
