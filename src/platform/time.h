#pragma once
// Game time: the global time scale, the frame's game-time step and the target frame rate.
#include <cstdint>

namespace rt {

class Time {
public:
    // A stalled frame (a debugger stop, a slow disk, a window drag) is counted as at most
    // this long. At the top speeds of a run (about 50 units a second) that keeps one frame's
    // move under 2.5 units, shorter than any obstacle or coin gap the track lays out.
    static constexpr double kMaxFrameDuration = 0.05;

    // Game-time step of this frame (0 while the time scale is 0).
    float deltaTime() const { return static_cast<float>(delta_); }
    double deltaTimeExact() const { return delta_; }
    // Real duration of the last frame, capped.
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
    // Game clock: the sum of all game-time steps, in double precision.
    double time() const { return clock_; }
    // Real seconds since the runtime began (sum of capped frame durations).
    double realtime() const { return realClock_; }
    uint64_t frameCount() const { return frame_; }

    float timeScale() const { return scale_; }
    // Negative values are taken as 0.
    void setTimeScale(float s) { scale_ = s < 0.0f ? 0.0f : s; }

    int targetFrameRate() const { return targetFps_; }
    void setTargetFrameRate(int fps) { targetFps_ = fps; }

    // Driver side: starts frame N+1 after a frame that lasted `realDuration` seconds.
    void BeginFrame(double realDuration);

private:
    double delta_ = 0.0;
    double unscaledDelta_ = 0.0;
    double clock_ = 0.0;
    double realClock_ = 0.0;
    uint64_t frame_ = 0;
    float scale_ = 1.0f;
    int targetFps_ = 60;
};

}  // namespace rt
