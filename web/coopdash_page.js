// The page around the game: loading progress, the store's folder in the browser's storage,
// audio and saves when the tab is hidden, and the hook the browser tests read.
"use strict";

const STORE_DIR = "/coopdash";
const fill = document.getElementById("fill");
const statusLine = document.getElementById("status");
const loading = document.getElementById("loading");
const canvas = document.getElementById("canvas");

function showStatus(text, fraction) {
  statusLine.textContent = text;
  if (fraction !== undefined) fill.style.width = Math.round(fraction * 100) + "%";
}

function fail(text) {
  loading.classList.remove("done");
  showStatus("Coop Dash stopped: " + text);
}

// Copies of the store's folder to the browser's storage, one at a time; a request made while
// one runs starts another when it ends, so the last write is always copied.
let syncing = false;
let syncAgain = false;
function syncStore() {
  if (syncing) {
    syncAgain = true;
    return;
  }
  syncing = true;
  Module.FS.syncfs(false, (err) => {
    syncing = false;
    if (err) console.error("store: cannot save to the browser's storage:", err);
    if (syncAgain) {
      syncAgain = false;
      syncStore();
    }
  });
}

var Module = {
  canvas: canvas,
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  // The file packager reports "Downloading data... (done/total)".
  setStatus: (text) => {
    const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
    if (m) showStatus("Downloading…", 0.1 + 0.8 * (Number(m[1]) / Number(m[2])));
    else if (text) showStatus(text);
  },
  monitorRunDependencies: (left) => {
    if (left === 0) showStatus("Starting…", 0.95);
  },
  preRun: [() => {
    // The saves live in the browser's storage: read them in before the game opens its store.
    const FS = Module.FS;
    FS.mkdir(STORE_DIR);
    FS.mount(Module.IDBFS, {}, STORE_DIR);
    Module.addRunDependency("store");
    FS.syncfs(true, (err) => {
      if (err) console.error("store: cannot read the browser's storage:", err);
      Module.removeRunDependency("store");
    });
  }],
  coopdashSyncStore: syncStore,
  coopdashStarted: () => {
    showStatus("", 1);
    loading.classList.add("done");
    canvas.focus();
  },
  onAbort: (what) => fail(String(what)),
};

showStatus("Downloading…", 0.05);
window.addEventListener("error", (e) => fail(e.message || "an error"));

// A hidden tab may never come back: save now, and let the sound rest.
function audioContext() {
  return Module.SDL2 && Module.SDL2.audioContext;
}
document.addEventListener("visibilitychange", () => {
  const ctx = audioContext();
  if (document.hidden) {
    if (Module.FS) syncStore();
    if (ctx && ctx.state === "running") ctx.suspend();
  } else if (ctx && ctx.state === "suspended") {
    ctx.resume();
  }
});
window.addEventListener("pagehide", () => {
  if (Module.FS) syncStore();
});
canvas.addEventListener("contextmenu", (e) => e.preventDefault());

// Read by the browser tests (and handy in the console).
window.coopdash = {
  state: () => JSON.parse(Module.ccall("coopdash_state", "string", [], [])),
  controlRect: (name) =>
    JSON.parse(Module.ccall("coopdash_control_rect", "string", ["string"], [name])),
};
