/*
 * Runs a runtime frame by frame without a display loop of its own, feeding it input that is
 * scripted, recorded on the way through, or loaded from a recording. Recorder and script both key
 * input by frameCount() + 1, the frame about to run, so input must be fetched before Frame() for a
 * replay to line up.
 */
#include "platform/driver.h"

#include <cstdio>
#include <sstream>

#include "platform/runtime.h"

namespace rt {

InputFrame ScriptedInput::Next(Runtime& runtime) {
    auto it = frames_.find(runtime.time.frameCount() + 1);
    return it == frames_.end() ? InputFrame{} : it->second;
}

RecordingInput::RecordingInput(std::unique_ptr<InputSource> inner, const std::string& path)
    : inner_(std::move(inner)), out_(path) {}

InputFrame RecordingInput::Next(Runtime& runtime) {
    InputFrame f = inner_ ? inner_->Next(runtime) : InputFrame{};
    // Empty frames are left out: on replay, a number without an entry yields an empty InputFrame
    // anyway.
    if (!f.empty() && out_) out_ << (runtime.time.frameCount() + 1) << ": " << f.Serialize() << '\n';
    return f;
}

std::unique_ptr<ScriptedInput> LoadRecording(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    auto script = std::make_unique<ScriptedInput>();
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        auto colon = line.find(':');
        InputFrame f;
        uint64_t frame = 0;
        bool ok = colon != std::string::npos;
        if (ok) {
            std::istringstream num(line.substr(0, colon));
            ok = static_cast<bool>(num >> frame) && InputFrame::Parse(line.substr(colon + 1), f);
        }
        if (!ok) {
            std::fprintf(stderr, "replay: %s line %d is not a recorded frame; skipped\n",
                         path.c_str(), lineNo);
            continue;
        }
        script->At(frame, f);
    }
    return script;
}

uint64_t RunHeadless(Runtime& runtime, InputSource* input, const HeadlessOptions& options,
                     const std::function<bool()>& stop) {
    uint64_t ran = 0;
    for (;;) {
        // Zero means no frame limit; with gameSeconds not above zero and no stop callback, only a
        // quit input ends the loop.
        if (options.frames != 0 && ran >= options.frames) break;
        if (options.gameSeconds > 0.0 && runtime.time.time() >= options.gameSeconds) break;
        if (stop && stop()) break;
        InputFrame f = input ? input->Next(runtime) : InputFrame{};
        runtime.Frame(options.fixedDt, f);
        ++ran;
        // Tested after Frame(), so the quitting frame is still run and counted.
        if (f.quit) break;
    }
    return ran;
}

}  // namespace rt
