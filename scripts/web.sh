#!/usr/bin/env bash
# The browser build: sets up, builds into build-web/ and serves the game on 127.0.0.1:8080
# (PORT=... for another port) for a person to open.
#   bash scripts/web.sh          build and serve
#   bash scripts/web.sh --test   build and run the browser tests in headless Chromium
#   bash scripts/web.sh --build  build only
#   bash scripts/web.sh --dist DIR  build and write DIR, the folder any static host serves
set -euo pipefail
cd "$(dirname "$0")/.."
mode=serve
dist=""
case "${1:-}" in
  "") ;;
  --test) mode=test ;;
  --build) mode=build ;;
  --dist)
    mode=dist
    dist="${2:-}"
    if [ -z "$dist" ]; then echo "web: --dist wants a folder" >&2; exit 2; fi ;;
  *) echo "usage: bash scripts/web.sh [--test | --build | --dist DIR]" >&2; exit 2 ;;
esac

# glm, nlohmann-json, stb and the fonts come from the project's usual packages; fonttools cuts
# the fonts down to the characters the game draws.
extra=(emscripten chromium fonttools)
# Any node of 18 or later with its npm will do: Debian 12's own, or one installed otherwise.
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then extra+=(nodejs npm); fi
bash scripts/setup.sh "${extra[@]}"
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
  echo "web: node $(node --version) is too old; install Node.js 18 or later (Debian 12's nodejs)" >&2
  exit 1
fi
bash scripts/web_deps.sh
# playwright-core drives the system's Chromium and downloads no browser of its own. Its
# version is pinned to one that runs on Node.js 18.
wanted=$(node -p 'require("./web/package.json").devDependencies["playwright-core"]')
have=$(node -p 'try { require("./web/node_modules/playwright-core/package.json").version }
                catch { "" }')
if [ "$have" != "$wanted" ]; then
  if ! (cd web && npm ci --no-audit --no-fund); then
    echo "web: npm could not install playwright-core $wanted (is the npm registry reachable?)" >&2
    exit 1
  fi
fi

# Emscripten's optimising link runs its JavaScript tools with Debian's node modules.
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 5 ]; then jobs=5; fi
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-web -j"$jobs"
ls -l build-web/coopdash.wasm build-web/coopdash.js build-web/coopdash.data

# The folder as a host serves it: hashed names, the app's icons, manifest and service worker,
# and .br and .gz copies beside each file.
for size in 192 512; do python3 scripts/make_icon.py "build-web/icon-$size.png" "$size"; done
node web/dist.mjs build-web build-web/dist
case "$mode" in
  serve) exec node web/serve.mjs build-web/dist "${PORT:-8080}" ;;
  test) cd web && COOPDASH_WEB_BUILD=build-web/dist exec node --test tests/ ;;
  # Into the folder, never deleting anything there: older hashed files do no harm.
  dist) mkdir -p "$dist" && cp -r build-web/dist/. "$dist" && echo "wrote $dist" ;;
esac
