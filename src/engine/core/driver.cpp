/*
 * Supplies a run with input frame by frame, and records or replays that input as text lines of the
 * form "N: <frame>". A source is asked for the coming frame before the runtime runs it, so all the
 * sources here number frames one past the current count. RecordingInput passes on the frames of an
 * inner source and writes them to a part file, which Finish commits or discards. LoadRecording
 * checks a whole file first and then returns a ReplayInput that streams it with one frame read
 * ahead. RunHeadless is the loop that joins a source to the runtime.
 */
#include "platform/driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/files.h"
#include "platform/runtime.h"

namespace rt {

InputFrame ScriptedInput::Next(Runtime& runtime) {
    auto it = frames_.find(runtime.time.frameCount() + 1);
    return it == frames_.end() ? InputFrame{} : it->second;
}

RecordingInput::RecordingInput(std::unique_ptr<InputSource> inner, const std::string& path)
    : inner_(std::move(inner)), path_(path), part_(files::PartName(path)) {
    out_ = std::fopen(part_.c_str(), "we");
    // The constructor cannot return an error, so the reason is kept for Finish to report.
    if (!out_) firstError_ = errno;
}

RecordingInput::~RecordingInput() {
    if (out_) Finish(nullptr);  // a failed recording is removed, a whole one kept
}

InputFrame RecordingInput::Next(Runtime& runtime) {
    InputFrame f = inner_ ? inner_->Next(runtime) : InputFrame{};
    // Empty frames are left out; a replay yields an empty frame for every number it does not find.
    if (!f.empty() && ok()) {
        const std::string line =
            std::to_string(runtime.time.frameCount() + 1) + ": " + f.Serialize() + "\n";
        if (std::fwrite(line.data(), 1, line.size(), out_) != line.size()) {
            failed_ = true;
            firstError_ = errno;
        }
    }
    return f;
}

// Meant to be called once: with the file already closed, a further call reports failure.
bool RecordingInput::Finish(std::string* error) {
    if (out_) {
        // Buffered writes may fail only at the flush or the close, so both are checked. The first
        // error is the one kept.
        if (std::fflush(out_) != 0 && !failed_) {
            failed_ = true;
            firstError_ = errno;
        }
        if (std::fclose(out_) != 0 && !failed_) {
            failed_ = true;
            firstError_ = errno;
        }
        out_ = nullptr;
        if (failed_) {
            files::Discard(part_, path_);
        } else {
            std::string why;
            if (!files::Commit(part_, path_, &why)) {
                if (error) *error = why;
                return false;
            }
        }
    } else {
        failed_ = true;
    }
    if (failed_ && error) *error = std::strerror(firstError_ ? firstError_ : EIO);
    return !failed_;
}

namespace {

// Longer lines are no recorded frame (a frame with every touch is far shorter); they are
// skipped without being held in memory.
constexpr size_t kMaxLine = 4096;

// Reads one line without its newline; false at the end of the file.
bool ReadLine(std::FILE* in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c;
    // Set by any character, the newline included, so an empty line or a last line without a
    // newline is not taken for the end of the file.
    bool any = false;
    while ((c = getc_unlocked(in)) != EOF) {  // one reader per file: no locking
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxLine) {
            line.push_back(static_cast<char>(c));
        } else {
            tooLong = true;
        }
    }
    return any;
}

enum class Line { kSkip, kFrame, kBad };

// "N: <frame>" with N a decimal frame number; comments and empty lines are skipped.
Line ParseLine(const std::string& line, bool tooLong, uint64_t& frame, InputFrame& f) {
    if (tooLong) return Line::kBad;
    if (line.empty() || line[0] == '#' || line == "\r") return Line::kSkip;
    size_t colon = line.find(':');
    // At most 19 digits are accepted: the largest such number, 9999999999999999999, still fits in
    // 64 bits, so the sum below cannot overflow.
    if (colon == 0 || colon == std::string::npos || colon > 19) return Line::kBad;
    frame = 0;
    for (size_t i = 0; i < colon; ++i) {
        if (line[i] < '0' || line[i] > '9') return Line::kBad;
        frame = frame * 10 + static_cast<uint64_t>(line[i] - '0');
    }
    return InputFrame::Parse(line.substr(colon + 1), f) ? Line::kFrame : Line::kBad;
}

}  // namespace

ReplayInput::~ReplayInput() {
    if (in_) std::fclose(in_);
}

bool ReplayInput::ReadNext() {
    std::string line;
    bool tooLong = false;
    haveNext_ = false;
    while (in_ && ReadLine(in_, line, tooLong)) {
        uint64_t frame = 0;
        InputFrame f;
        // Keeps frame numbers strictly rising: after frame 12, another 12 or an 11 is passed over.
        if (ParseLine(line, tooLong, frame, f) != Line::kFrame || frame <= lastFrame_) continue;
        lastFrame_ = nextFrame_ = frame;
        next_ = std::move(f);
        haveNext_ = true;
        return true;
    }
    return false;
}

InputFrame ReplayInput::Next(Runtime& runtime) {
    const uint64_t frame = runtime.time.frameCount() + 1;
    while (haveNext_ && nextFrame_ < frame) ReadNext();
    // A frame recorded for later stays waiting: with 40 read ahead and 38 due, the caller gets an
    // empty frame and 40 is kept.
    if (!haveNext_ || nextFrame_ != frame) return InputFrame{};
    InputFrame f = std::move(next_);
    ReadNext();
    return f;
}

std::unique_ptr<ReplayInput> LoadRecording(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    struct stat st {};
    // Checked before opening, as opening a pipe could block. When stat fails, fopen is left to
    // give the reason.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(path + " is not a regular file");
    std::FILE* in = std::fopen(path.c_str(), "re");
    if (!in) return fail("cannot read " + path + " (" + std::strerror(errno) + ")");
    auto replay = std::make_unique<ReplayInput>();
    // The replay owns the file from here on, so its destructor closes it on each failure below.
    replay->in_ = in;

    // A first pass checks every line, keeping none of them.
    std::string line;
    bool tooLong = false;
    uint64_t lines = 0, bad = 0, firstBad = 0, lineNo = 0, last = 0;
    while (ReadLine(in, line, tooLong)) {
        ++lineNo;
        uint64_t frame = 0;
        InputFrame f;
        Line kind = ParseLine(line, tooLong, frame, f);
        if (kind == Line::kSkip) continue;
        ++lines;
        if (kind == Line::kFrame && frame > last) {
            last = frame;
            continue;
        }
        ++bad;
        if (firstBad == 0) firstBad = lineNo;
    }
    // ReadLine ends the same way at a read error as at the end of the file; only this tells them
    // apart.
    if (std::ferror(in)) return fail("cannot read " + path + " (" + std::strerror(errno) + ")");
    // A file with nothing but comments or empty lines is accepted and replays as no input.
    if (lines > 0 && bad == lines) {
        return fail(path + " holds no recorded frame (" + std::to_string(lines) +
                    " lines, none of the form \"N: <input>\")");
    }
    if (bad > 0) {
        std::fprintf(stderr,
                     "replay: %s: %llu of %llu lines are not recorded frames in order (the first "
                     "at line %llu); they are skipped\n",
                     path.c_str(), static_cast<unsigned long long>(bad),
                     static_cast<unsigned long long>(lines),
                     static_cast<unsigned long long>(firstBad));
    }
    // The second reading starts from the top, with the first frame loaded because Next expects one
    // to be waiting.
    std::rewind(in);
    replay->ReadNext();
    return replay;
}

uint64_t RunHeadless(Runtime& runtime, InputSource* input, const HeadlessOptions& options,
                     const std::function<bool()>& stop) {
    uint64_t ran = 0;
    for (;;) {
        // Zero means no limit, here and for the game time below.
        if (options.frames != 0 && ran >= options.frames) break;
        if (options.gameSeconds > 0.0 && runtime.time.time() >= options.gameSeconds) break;
        if (stop && stop()) break;
        InputFrame f = input ? input->Next(runtime) : InputFrame{};
        runtime.Frame(options.fixedDt, f);
        ++ran;
        // Tested after the frame has run, so the frame that carries quit is still simulated and
        // counted.
        if (f.quit) break;
    }
    return ran;
}

}  // namespace rt
