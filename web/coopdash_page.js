// The page around the game: loading progress, the store's and the sounds' folders in the
// browser's storage,
// audio and saves when the tab is hidden, and the hook the browser tests read.
"use strict";

const STORE_DIR = "/coopdash";
// The sounds the game made, kept so that the next visit reads them instead of making them.
const SOUND_CACHE_DIR = "/coopdash-cache";
const fill = document.getElementById("fill");
const statusLine = document.getElementById("status");
const loading = document.getElementById("loading");
const canvas = document.getElementById("canvas");
const retry = document.getElementById("retry");
// The files' names as served: a built folder for hosting names them by a hash of their bytes.
const FILES = window.coopdashFiles || {};
const fileName = (name) => FILES[name] || name;

// Once the start has failed, its message stays: no later progress of another download
// writes over it.
let failed = false;
function showStatus(text, fraction) {
  if (failed) return;
  statusLine.textContent = text;
  if (fraction !== undefined) fill.style.width = Math.round(fraction * 100) + "%";
}

// A failed start says why and offers to try again: a new page load fetches every file anew.
function fail(text) {
  if (failed) return;
  loading.classList.remove("done");
  showStatus("Coop Dash stopped: " + text);
  failed = true;
  retry.hidden = false;
  retry.focus();
}
retry.addEventListener("click", () => location.reload());

// Where the browser keeps nothing for the page (no IndexedDB, site data blocked, no room
// left), the game plays on with its files in memory, and the player is told once.
let storageLost = false;
function storageUnavailable(why) {
  console.error("store: " + why);
  if (storageLost) return;
  storageLost = true;
  const note = document.getElementById("note");
  note.textContent = "Progress cannot be kept in this browser: its storage is off or full.";
  note.hidden = false;
  setTimeout(() => { note.hidden = true; }, 8000);
}

// Copies of the saved folders (the store's, the sounds') to the browser's storage, one at a
// time; a request made while one runs starts another when it ends, so the last write is
// always copied. A copy that fails is tried once more at once: a file written a piece a frame
// can be renamed between the copy's listing and its reading, and the next listing is right.
// A copy the storage never answers (a full one aborts it without a word) counts as failed
// after a while, so later saves are not held up behind it.
let syncing = false;
let syncAgain = false;
let mounted = false;  // the saved folders are the browser's storage, not memory alone
function syncPatienceMs() {
  return window.coopdashSyncPatienceMs || 15000;
}
function syncStore(retry = false) {
  if ((storageLost && !mounted) || storeTaken) return;
  if (syncing) {
    syncAgain = true;
    return;
  }
  syncing = true;
  let settled = false;
  const finish = (err) => {
    if (settled) return;
    settled = true;
    clearTimeout(timer);
    syncing = false;
    if (err && !retry) {
      syncStore(true);
      return;
    }
    if (err) storageUnavailable("cannot save to the browser's storage (" + err + ")");
    if (syncAgain) {
      syncAgain = false;
      syncStore();
    }
  };
  const timer = setTimeout(() => finish(new Error("it did not answer")), syncPatienceMs());
  try {
    Module.FS.syncfs(false, finish);
  } catch (e) {
    finish(e);
  }
}

// One tab writes the saves: the first one open holds the store for as long as it lives
// (through the Web Locks API, or where that is missing by answering the others on a
// BroadcastChannel). Another one waits, says the game is open elsewhere, and takes the store
// over only when asked; the tab it was taken from stops saving at once and says so.
const STORE_LOCK = "coopdash-store";
const ASK_MS = 300;  // how long a tab without locks waits for a holder to answer
let storeTaken = false;  // another tab took the store over: this one keeps nothing
function storeLost() {
  storeTaken = true;
  loading.classList.remove("done");
  document.getElementById("bar").hidden = true;
  statusLine.textContent = "Coop Dash is now open in another tab: this one keeps nothing more.";
  failed = true;
}
function offerTakeover(take) {
  const elsewhere = document.getElementById("elsewhere");
  elsewhere.hidden = false;
  document.getElementById("takeover").addEventListener("click", () => {
    elsewhere.hidden = true;
    take();
  }, { once: true });
}
function holdStore(then) {
  if (navigator.locks) {
    const hold = (lock) => {
      if (!lock) return undefined;
      then();
      return new Promise(() => {});  // held until the page goes
    };
    navigator.locks.request(STORE_LOCK, { ifAvailable: true }, (lock) => {
      if (lock) return hold(lock);
      offerTakeover(() => navigator.locks.request(STORE_LOCK, { steal: true }, hold)
        .catch(storeLost));
      return undefined;
    }).catch(storeLost);
    return;
  }
  if (typeof BroadcastChannel === "undefined") {
    then();
    return;
  }
  const channel = new BroadcastChannel(STORE_LOCK);
  let holding = false;
  let answered = false;
  const take = () => {
    holding = true;
    channel.postMessage("taken");
    then();
  };
  channel.onmessage = (e) => {
    if (e.data === "who" && holding) channel.postMessage("held");
    else if (e.data === "held") answered = true;
    else if (e.data === "taken" && holding) {
      holding = false;
      storeLost();
    }
  };
  channel.postMessage("who");
  setTimeout(() => {
    if (answered) offerTakeover(take);
    else take();
  }, ASK_MS);
}

// The bar follows both downloads, the code and the data: by their bytes once both sizes are
// known, half each before.
const downloads = { code: null, data: null };
function progress(name, loaded, total) {
  downloads[name] = { loaded, total: Math.max(total, loaded, 1) };
  const parts = Object.values(downloads);
  let fraction;
  if (parts.every((d) => d)) {
    fraction = parts.reduce((n, d) => n + d.loaded, 0) / parts.reduce((n, d) => n + d.total, 0);
  } else {
    fraction = parts.reduce((n, d) => n + (d ? d.loaded / d.total : 0), 0) / parts.length;
  }
  showStatus(fraction >= 1 ? "Starting…" : "Downloading…", 0.05 + 0.9 * fraction);
}

// Reads a copy of a response's body only to move the bar.
async function countProgress(response, name) {
  const total = Number(response.headers.get("Content-Length")) || 0;
  const reader = response.body.getReader();
  let loaded = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    loaded += value.length;
    progress(name, loaded, total);
  }
}

// The code compiled while it downloads; from the browser's cache a later visit compiles
// nothing (the browser keeps the compiled code of a streamed module with the file).
async function instantiateCode(url, imports) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(url + ": " + response.status);
  countProgress(response.clone(), "code").catch(() => {});
  if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(response, imports);
  return WebAssembly.instantiate(await response.arrayBuffer(), imports);
}

// A file the game offers the player to keep: the browser's download of it.
function offerFile(name, bytes) {
  try {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return 1;
  } catch (e) {
    console.error("cannot offer " + name + ":", e);
    return 0;
  }
}

// A file the game asks the player for: the chosen one goes into the game's file system (the
// first MiB: nothing the game reads is bigger) and the game is told where.
const CHOSEN_FILE = "/tmp/chosen-file";
function askForFile() {
  const input = document.createElement("input");
  input.type = "file";
  input.addEventListener("change", async () => {
    const file = input.files && input.files[0];
    if (!file) return;
    try {
      const bytes = new Uint8Array(await file.slice(0, 1 << 20).arrayBuffer());
      Module.FS.writeFile(CHOSEN_FILE, bytes);
      Module.ccall("coopdash_file_chosen", null, ["string"], [CHOSEN_FILE]);
    } catch (e) {
      console.error("cannot read the chosen file:", e);
    }
  });
  input.click();
}

var Module = {
  canvas: canvas,
  locateFile: (path) => fileName(path),
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  // The file packager reports "Downloading data... (done/total)".
  setStatus: (text) => {
    const m = /^Downloading data\.\.\. \((\d+)\/(\d+)\)/.exec(text || "");
    if (m) progress("data", Number(m[1]), Number(m[2]));
  },
  // The code's download with progress (the page's bar), then its compilation.
  instantiateWasm: (imports, done) => {
    instantiateCode(fileName("coopdash.wasm"), imports)
      .then((result) => done(result.instance, result.module))
      .catch((e) => fail("cannot load the game's code (" + e + ")"));
    return {};
  },
  preRun: [() => {
    // The saves and the made sounds live in the browser's storage: read them in before the
    // game opens its store.
    const FS = Module.FS;
    mounted = typeof indexedDB !== "undefined" && indexedDB !== null;
    for (const dir of [STORE_DIR, SOUND_CACHE_DIR]) {
      FS.mkdir(dir);
      if (mounted) FS.mount(Module.IDBFS, {}, dir);
    }
    if (!mounted) {
      storageUnavailable("this browser has no IndexedDB: progress lasts this visit only");
      return;
    }
    Module.addRunDependency("store");
    holdStore(() => {
      FS.syncfs(true, (err) => {
        if (err) storageUnavailable("cannot read the browser's storage (" + err + ")");
        Module.removeRunDependency("store");
      });
    });
  }],
  coopdashSyncStore: syncStore,
  coopdashOfferFile: offerFile,
  coopdashAskForFile: askForFile,
  coopdashStarted: () => {
    showStatus("", 1);
    loading.classList.add("done");
    canvas.focus();
    // The game's first frame is drawn in the next animation frame (benchmarks read this).
    requestAnimationFrame(() => { window.coopdashFirstFrameMs = performance.now(); });
  },
  onAbort: (what) => fail(String(what)),
};

showStatus("Downloading…", 0.05);
// In the capture phase the page also hears a script or file that could not be fetched (those
// errors do not bubble), as well as a script's own error.
window.addEventListener("error", (e) => {
  const what = e.target && e.target !== window && (e.target.src || e.target.href);
  fail(what ? "cannot load " + what.split("/").pop() : e.message || "an error");
}, true);

// A hidden tab may never come back: save now, and let the sound rest.
function audioContext() {
  return Module.SDL2 && Module.SDL2.audioContext;
}

// Sound may start only from an input the browser counts as the player's (a tap or a click
// that ends, a key), and may be stopped again later (a call, the tab coming back): every such
// input tries while the sound is not running, not only the first touch.
function resumeSound() {
  const ctx = audioContext();
  if (ctx && ctx.state !== "running" && !document.hidden) ctx.resume().catch(() => {});
}
for (const type of ["pointerup", "touchend", "click", "keydown"]) {
  window.addEventListener(type, resumeSound, { capture: true, passive: true });
}
document.addEventListener("visibilitychange", () => {
  const ctx = audioContext();
  if (document.hidden) {
    if (Module.FS) syncStore();
    if (ctx && ctx.state === "running") ctx.suspend();
  } else if (ctx && ctx.state === "suspended") {
    ctx.resume().catch(() => {});
  }
});
window.addEventListener("pagehide", () => {
  if (Module.FS) syncStore();
});
canvas.addEventListener("contextmenu", (e) => e.preventDefault());

// A built folder for hosting has a service worker that keeps its files for playing offline.
if (window.coopdashFiles && "serviceWorker" in navigator) {
  navigator.serviceWorker.register("sw.js")
    .catch((e) => console.warn("no offline play: the service worker did not start:", e));
}

// Read by the browser tests (and handy in the console).
window.coopdash = {
  state: () => JSON.parse(Module.ccall("coopdash_state", "string", [], [])),
  // True while a copy of the saves to the browser's storage is under way or asked for.
  savesPending: () => syncing || syncAgain,
  controlRect: (name) =>
    JSON.parse(Module.ccall("coopdash_control_rect", "string", ["string"], [name])),
};
