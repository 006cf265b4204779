#!/usr/bin/env bash
# Sets up, builds and runs every test, the browser's included. With --sanitize: the native
# suites again under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags=(-DCOOPDASH_SANITIZE=ON -DCOOPDASH_BENCH=OFF)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
bash scripts/build.sh "$dir" "${flags[@]}"
# No display and no sound device are needed: tests pick the offscreen and dummy drivers.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
(cd "$dir" && ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)")
# The browser build's tests in headless Chromium (once; the sanitizers are for the native build).
if [ "${1:-}" != "--sanitize" ]; then
  bash scripts/web.sh --test
fi
