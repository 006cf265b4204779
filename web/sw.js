// The service worker of a built folder (web/dist.mjs fills in the build's name and files): it
// keeps the files of its build, so that a second visit plays with the network off, and drops
// those of older builds once it takes over.
"use strict";

const CACHE = "coopdash-dev";
const FILES = [/* FILES */];

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("coopdash-") && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== "GET" || url.origin !== self.location.origin) return;
  if (e.request.mode === "navigate") {
    // The page from the network first, so a new build shows at once; the kept one offline.
    e.respondWith(fetch(e.request)
      .catch(() => caches.open(CACHE).then((c) => c.match("index.html"))));
    return;
  }
  // The hashed files never change: the kept copy when there is one.
  e.respondWith(caches.open(CACHE)
    .then((c) => c.match(e.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(e.request)));
});
