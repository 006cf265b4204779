#!/usr/bin/env bash
# Builds the audio test program under ThreadSanitizer into build-tsan/ and runs the tests where
# a second thread mixes: the stress test (the frame thread changes voices while a device thread
# calls the mixer back) and the sound card's. Any data race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-tsan
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOOPDASH_TSAN=ON -DCOOPDASH_BENCH=OFF \
  >/dev/null
cmake --build "$dir" -j"$jobs" --target test_audio
export TSAN_OPTIONS="halt_on_error=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
"$dir/test_audio" --gtest_filter='AudioStress.*:AudioDevice.*'
