#pragma once
// Frame statistics of a run: frame times and what the renderer drew, summed up at the end
// (--stats) and shown live in a small overlay (F3 in the window).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/ui_draw.h"

namespace app {

class FrameStats {
public:
    // One of the longest frames: its number (from 1), length and what it did of note.
    struct LongFrame {
        uint64_t frame = 0;
        double ms = 0.0;
        rt::FrameNotes notes;
    };
    static constexpr int kLongest = 5;

    FrameStats();
    // One frame: how long its work took, what the renderer drew for it and what it did of
    // note (copied only when the frame is among the longest); `frame` 0 counts from 1 here.
    void Add(double ms, const rt::RenderStats& drawn, const rt::FrameNotes* notes = nullptr,
             uint64_t frame = 0);
    // The longest frames so far, longest first; longestCount() of them are filled.
    const LongFrame& longest(int i) const { return longest_[i]; }
    int longestCount() const { return longestCount_; }
    // One line per long frame: "frame N  X ms: label Y ms, ..., other Z ms".
    std::string LongestReport() const;

    uint64_t frames() const { return frames_; }
    double MedianMs() const { return Quantile(0.5); }
    double P99Ms() const { return Quantile(0.99); }
    double DrawCallsPerFrame() const;
    double TrianglesPerFrame() const;
    // "frames N, frame median X ms, p99 Y ms, draw calls Z per frame, triangles W per frame"
    std::string Summary() const;

    // The overlay: frames per second and frame time over the last half second, and the draw
    // calls of the last frame, in the top-left corner of a width x height screen.
    void AppendOverlay(std::vector<rt::UiLayer>& out, int width, int height);

private:
    double Quantile(double q) const;

    static constexpr double kBinMs = 0.001;
    std::vector<uint32_t> bins_;  // frame times in fixed bins: adding allocates nothing
    uint64_t frames_ = 0;
    double maxMs_ = 0.0;
    double drawCalls_ = 0.0, triangles_ = 0.0;
    rt::RenderStats last_;
    LongFrame longest_[kLongest];
    int longestCount_ = 0;
    // The overlay's figures, refreshed twice a second so that they can be read.
    double windowMs_ = 0.0;
    int windowFrames_ = 0;
    double windowWork_ = 0.0;
    std::string shown_;
    rt::UiLayer layer_;
};

}  // namespace app
