#pragma once
// Drivers feed the one frame loop: input sources and the headless driver.
#include <cstdint>
#include <cstdio>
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
    ~RecordingInput() override;
    // False once the file could not be opened or a write failed.
    bool ok() const { return out_ != nullptr && !failed_; }
    InputFrame Next(Runtime& runtime) override;
    // Flushes and closes the file and puts it in place; false with the reason when any of it
    // did not reach it (no file is left then).
    bool Finish(std::string* error);

private:
    std::unique_ptr<InputSource> inner_;
    std::string path_, part_;  // written under `part_` until Finish puts it in place
    std::FILE* out_ = nullptr;
    bool failed_ = false;
    int firstError_ = 0;
};

// Plays a recording back, reading it as the frames come: memory stays small whatever the
// file's size. Frame numbers must grow from line to line.
class ReplayInput : public InputSource {
public:
    ~ReplayInput() override;
    InputFrame Next(Runtime& runtime) override;

private:
    friend std::unique_ptr<ReplayInput> LoadRecording(const std::string&, std::string*);
    bool ReadNext();  // the next usable line into next_; false at the end
    std::FILE* in_ = nullptr;
    uint64_t lastFrame_ = 0;  // of the last usable line read
    bool haveNext_ = false;
    uint64_t nextFrame_ = 0;
    InputFrame next_;
};

// Opens a recording. Null with a one-line reason when it is no regular readable file or no
// line in it is a recorded frame; lines that are not are skipped and summed up in one line
// on stderr.
std::unique_ptr<ReplayInput> LoadRecording(const std::string& path, std::string* error);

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
