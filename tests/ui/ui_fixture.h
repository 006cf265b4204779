#pragma once
// A live scene in a runtime with an in-memory store, stepped frame by frame.
#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime.h"

namespace uitest {

inline rt::RuntimeOptions TestOptions() {
    rt::RuntimeOptions o;
    o.inMemoryStore = true;
    o.synchronousLoads = true;
    return o;
}

class SceneTest : public ::testing::Test {
protected:
    SceneTest() : runtime(TestOptions()) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "t"));
    }
    rt::Scene& scene() { return runtime.scene(); }
    void Step(double dt = 1.0 / 60.0, const rt::InputFrame& in = {}) { runtime.Frame(dt, in); }
    void Steps(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) Step(dt);
    }
    // Steps until `seconds` of real time have passed (frames of `dt`).
    void Run(double seconds, double dt = 1.0 / 60.0) {
        const int n = static_cast<int>(seconds / dt + 0.5);
        Steps(n, dt);
    }

    rt::Runtime runtime;
};

}  // namespace uitest
