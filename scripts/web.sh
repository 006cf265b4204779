#!/usr/bin/env bash
# The browser build: sets up, builds into build-web/ and serves the game on 127.0.0.1:8080
# (PORT=... for another port) for a person to open.
#   bash scripts/web.sh          build and serve
#   bash scripts/web.sh --test   build and run the browser tests in headless Chromium
#   bash scripts/web.sh --build  build only
set -euo pipefail
cd "$(dirname "$0")/.."
mode=serve
case "${1:-}" in
  "") ;;
  --test) mode=test ;;
  --build) mode=build ;;
  *) echo "usage: bash scripts/web.sh [--test | --build]" >&2; exit 2 ;;
esac

# glm, nlohmann-json, stb and the fonts come from the project's usual packages.
extra=(emscripten chromium)
# Any node of 18 or later with its npm will do (Debian's, or one installed otherwise).
if ! command -v node > /dev/null || ! command -v npm > /dev/null; then extra+=(nodejs npm); fi
bash scripts/setup.sh "${extra[@]}"
bash scripts/web_deps.sh
# playwright-core drives the system's Chromium and downloads no browser of its own.
if [ ! -d web/node_modules/playwright-core ]; then
  (cd web && npm ci --silent --no-audit --no-fund)
fi

# Emscripten's optimising link runs its JavaScript tools with Debian's node modules.
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 5 ]; then jobs=5; fi
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-web -j"$jobs"
ls -l build-web/coopdash.wasm build-web/coopdash.js build-web/coopdash.data

case "$mode" in
  serve) exec node web/serve.mjs build-web "${PORT:-8080}" ;;
  test) cd web && exec node --test tests/ ;;
esac
