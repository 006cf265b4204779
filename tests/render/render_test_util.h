#pragma once
// Shared pieces of the render tests: a runtime with a scene, and a GL context when one can be had.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/window.h"

namespace rtest {

inline std::unique_ptr<rt::Runtime> MakeRuntime() {
    rt::RuntimeOptions o;
    o.inMemoryStore = true;
    o.synchronousLoads = true;
    return std::make_unique<rt::Runtime>(o);
}

// Builds a scene with `build` and makes it the running one.
template <class F>
rt::Scene& Install(rt::Runtime& runtime, F&& build) {
    auto s = std::make_unique<rt::Scene>(runtime, "Test");
    build(*s);
    rt::Scene& ref = *s;
    runtime.InstallScene(std::move(s));
    return ref;
}

// One hidden offscreen window with a GL renderer for the whole test program.
struct Gl {
    std::unique_ptr<rt::Window> window;
    std::unique_ptr<rt::GlRenderer> renderer;
    std::string why;  // why there is none
    static Gl& Get();
};

#define REQUIRE_GL()                                                               \
    do {                                                                           \
        if (!rtest::Gl::Get().renderer)                                            \
            GTEST_SKIP() << "no GL context can be made: " << rtest::Gl::Get().why; \
    } while (0)

}  // namespace rtest
