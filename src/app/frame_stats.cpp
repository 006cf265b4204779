/*
 * Gathers each frame's work time and draw counts and turns them into figures for the end of a run
 * and for a live overlay. Add feeds a histogram of times, a short list of the longest frames and
 * the overlay's half-second window. Quantile walks the histogram, so a median needs no stored list
 * of frames, and LongestReport prints the list as it stands, already sorted. AppendOverlay empties
 * the window whenever it renews its text, and hands out its quads by pointer, so this object must
 * outlive the layers it appended.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/ui.h"

namespace app {

namespace {
constexpr size_t kBins = 100000;  // up to 100 ms; slower frames go to the last bin
}

FrameStats::FrameStats() : bins_(kBins, 0) {}

void FrameStats::Add(double ms, const rt::RenderStats& drawn, const rt::FrameNotes* notes,
                     uint64_t frame) {
    // A negative time would make the cast to size_t below undefined.
    ms = std::max(0.0, ms);
    bins_[std::min(kBins - 1, static_cast<size_t>(ms / kBinMs))]++;
    ++frames_;
    // Insertion into a list kept longest first. With 9, 7, 5, 4, 3 full and a new 6, the 3 is
    // dropped, 4 and 5 move down one and 6 lands in slot 2. Equal times keep the earlier frame
    // ahead.
    if (longestCount_ < kLongest || ms > longest_[kLongest - 1].ms) {
        int i = std::min(longestCount_, kLongest - 1);
        for (; i > 0 && longest_[i - 1].ms < ms; --i) longest_[i] = longest_[i - 1];
        longest_[i].frame = frame != 0 ? frame : frames_;
        longest_[i].ms = ms;
        longest_[i].notes = notes ? *notes : rt::FrameNotes();
        longestCount_ = std::min(longestCount_ + 1, kLongest);
    }
    maxMs_ = std::max(maxMs_, ms);
    drawCalls_ += drawn.drawCalls;
    triangles_ += drawn.triangles;
    last_ = drawn;
    windowWork_ += ms;
    ++windowFrames_;
}

double FrameStats::Quantile(double q) const {
    if (frames_ == 0) return 0.0;
    // The rank counts from 0 and is rounded to the nearest: with 200 frames, p99 gives 0.99 * 199
    // + 0.5 = 197.51, so rank 197.
    const uint64_t rank = std::min<uint64_t>(
        frames_ - 1, static_cast<uint64_t>(q * static_cast<double>(frames_ - 1) + 0.5));
    uint64_t seen = 0;
    for (size_t i = 0; i < kBins; ++i) {
        seen += bins_[i];
        // The middle of a bin can lie above every time measured, so the longest frame caps it.
        if (seen > rank) return std::min((static_cast<double>(i) + 0.5) * kBinMs, maxMs_);
    }
    return maxMs_;
}

double FrameStats::DrawCallsPerFrame() const {
    return frames_ ? drawCalls_ / static_cast<double>(frames_) : 0.0;
}

double FrameStats::TrianglesPerFrame() const {
    return frames_ ? triangles_ / static_cast<double>(frames_) : 0.0;
}

std::string FrameStats::Summary() const {
    char line[256];
    std::snprintf(line, sizeof(line),
                  "frames %llu, frame median %.3f ms, p99 %.3f ms, draw calls %.1f per frame, "
                  "triangles %.0f per frame",
                  static_cast<unsigned long long>(frames_), MedianMs(), P99Ms(),
                  DrawCallsPerFrame(), TrianglesPerFrame());
    return line;
}

std::string FrameStats::LongestReport() const {
    std::string out;
    for (int i = 0; i < longestCount_; ++i) {
        const LongFrame& f = longest_[i];
        // What the notes do not account for is printed as "other": a 15 ms frame with 12 ms noted
        // shows 3.0 ms, and never less than 0.
        double noted = 0.0;
        for (int k = 0; k < f.notes.size(); ++k) noted += f.notes[k].ms;
        char what[rt::FrameNotes::kMax * (rt::FrameNotes::kLabel + 16)];
        f.notes.Format(what, sizeof(what));
        char line[sizeof(what) + 96];
        std::snprintf(line, sizeof(line), "frame %llu  %.2f ms: %s%sother %.1f ms\n",
                      static_cast<unsigned long long>(f.frame), f.ms, what,
                      f.notes.size() ? ", " : "", std::max(0.0, f.ms - noted));
        out += line;
    }
    return out;
}

void FrameStats::AppendOverlay(std::vector<rt::UiLayer>& out, int width, int height) {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    const double now = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Thirty frames with 240 ms of work over a span of 500 ms read as 60 fps and 8.00 ms.
    if (shown_.empty() || now - windowMs_ >= 500.0) {
        const double span = now - windowMs_;
        char text[96];
        // The first showing has no half second behind it to count frames in.
        if (shown_.empty() || windowFrames_ == 0)
            std::snprintf(text, sizeof(text), "-- fps  -- ms  %d draw calls", last_.drawCalls);
        else
            std::snprintf(text, sizeof(text), "%.0f fps  %.2f ms  %d draw calls",
                          1000.0 * windowFrames_ / span, windowWork_ / windowFrames_,
                          last_.drawCalls);
        shown_ = text;
        windowMs_ = now;
        windowFrames_ = 0;
        windowWork_ = 0.0;
    }
    // Text height follows the shorter side: 540x960 gives 540 / 30 = 18 px.
    const float px = std::clamp(static_cast<float>(std::min(width, height)) / 30.0f, 12.0f, 28.0f);
    const float pad = px * 0.4f;
    layer_.sortOrder = 1 << 20;  // over every canvas
    layer_.camera = nullptr;
    layer_.quads.clear();
    const Vector2 origin(pad * 2.0f, static_cast<float>(height) - pad - px);
    rt::UiQuad back;
    back.x0 = pad;
    back.y0 = origin.y - px * 0.35f;
    back.x1 = origin.x + rt::ui::TextWidth(shown_, px) + pad;
    back.y1 = static_cast<float>(height) - pad * 0.5f;
    back.color = glm::vec4(0.0f, 0.0f, 0.0f, 0.6f);
    layer_.quads.push_back(back);
    rt::ui::AppendTextQuads(shown_, origin, px, glm::vec4(1.0f), layer_.quads);
    rt::UiLayer view;
    view.sortOrder = layer_.sortOrder;
    view.kept = &layer_.quads;
    out.push_back(std::move(view));
}

}  // namespace app
