/*
 * Advances scaled and unscaled clocks once per frame, capping the real step before scaling; a
 * scale of zero stops scaled time.
 */
#include "platform/time.h"

#include <algorithm>

namespace rt {

void Time::BeginFrame(double realDuration) {
    if (!(realDuration >= 0.0)) realDuration = 0.0;  // also catches NaN
    unscaledDelta_ = std::min(realDuration, kMaxFrameDuration);
    delta_ = scale_ > 0.0f ? unscaledDelta_ * static_cast<double>(scale_) : 0.0;
    clock_ += delta_;
    realClock_ += unscaledDelta_;
    ++frame_;
}

}  // namespace rt
