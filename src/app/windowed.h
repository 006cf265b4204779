#pragma once
// The windowed driver and the screenshot tool, on the shared frame loop.
#include <string>

#include "app/session.h"
#include "platform/runtime.h"

namespace app {

// Notes the moment the process started, for --timings; called first thing in main.
void MarkStart();

// Runs the game in a window with sound until it is closed or a limit of the session is
// reached. Returns the exit code; with no display it prints one line pointing to --headless
// and returns 1.
int RunWindowed(const rt::RuntimeOptions& options, const SessionOptions& session);

// Runs the session headless at a fixed step (frame 1 unless a limit says otherwise), then
// draws the last frame offscreen and writes it as a PNG.
int RunScreenshot(const rt::RuntimeOptions& options, const SessionOptions& session,
                  const std::string& path);

}  // namespace app
