#pragma once
// Drivers feed the one frame loop: input sources and the headless driver.
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/input.h"

namespace rt {

class Runtime;

// Where a frame's input comes from.
class InputSource {
public:
    virtual ~InputSource() = default;
    // The input of the frame about to run (runtime.time.frameCount() + 1).
    virtual InputFrame Next(Runtime& runtime) = 0;
};

// Frames given by number; frames not listed have no input.
class ScriptedInput : public InputSource {
public:
    void At(uint64_t frame, const InputFrame& f) { frames_[frame] = f; }
    InputFrame Next(Runtime& runtime) override;

private:
    std::map<uint64_t, InputFrame> frames_;
};

// Passes another source through and writes each non-empty frame as "N: <frame>".
class RecordingInput : public InputSource {
public:
    RecordingInput(std::unique_ptr<InputSource> inner, const std::string& path);
    bool ok() const { return static_cast<bool>(out_); }
    InputFrame Next(Runtime& runtime) override;

private:
    std::unique_ptr<InputSource> inner_;
    std::ofstream out_;
};

// Reads a recording back. A malformed line is reported and skipped.
std::unique_ptr<ScriptedInput> LoadRecording(const std::string& path, std::string* error);

struct HeadlessOptions {
    uint64_t frames = 0;        // stop after this many frames (0: no limit)
    double gameSeconds = 0.0;   // stop once the game clock reaches this (0: no limit)
    double fixedDt = 1.0 / 60;  // real duration fed for every frame
};

// Runs the frame loop with no window and no sound until a limit or `stop` says so.
// Returns the number of frames run.
uint64_t RunHeadless(Runtime& runtime, InputSource* input, const HeadlessOptions& options,
                     const std::function<bool()>& stop = {});

}  // namespace rt
