#pragma once
// The windowed driver and the screenshot tool, on the shared frame loop.
#include <cstdint>
#include <string>

#include "platform/runtime.h"

namespace app {

// Runs the game in a window with sound until it is closed. Returns the exit code; with no
// display it prints one line pointing to --headless and returns 1.
// F3 toggles a frame-stats overlay; `printStats` prints the run's frame statistics at exit.
int RunWindowed(const rt::RuntimeOptions& options, const std::string& firstScene,
                const std::string& adSettings = "", bool printStats = false);

// Runs `frames` fixed frames headless (with recorded input from `replay` when given), then
// writes the last one as a PNG.
int RunScreenshot(const rt::RuntimeOptions& options, const std::string& firstScene,
                  uint64_t frames, double fixedDt, const std::string& path,
                  const std::string& replay, const std::string& adSettings = "");

// Sets up the advertising service from "--ads" settings text; a shown ad ends by itself
// when `autoClose`. False with a one-line message on bad settings.
bool InstallAdService(rt::Runtime& runtime, const std::string& adSettings, bool autoClose);

}  // namespace app
