// A scene built but not yet shown goes to the GPU in slices before the switch.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/ui.h"
#include "render_test_util.h"

namespace {

rt::MeshPtr Triangle() {
    auto m = std::make_shared<rt::Mesh>();
    m->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->indices = {0, 1, 2};
    return m;
}

TEST(Prepare, UploadsAtLeastOnePieceACallUntilNothingIsLeft) {
    REQUIRE_GL();
    rt::GlRenderer& gl = *rtest::Gl::Get().renderer;
    auto runtime = rtest::MakeRuntime();
    rt::Scene next(*runtime, "Next");  // built, never installed
    for (int i = 0; i < 3; ++i) {
        rt::GameObject& o = next.CreateObject("Mesh" + std::to_string(i));
        o.AddComponent<rt::MeshRenderer>(Triangle());
        o.SetActive(false);  // hidden objects are uploaded too
    }
    rt::GameObject& canvas = rt::ui::MakeCanvas(next, "Canvas").gameObject();
    rt::ui::Panel(canvas, "Panel", rt::ui::Fill(), rt::ui::colors::kPanel, 40.0f);
    // Three meshes and the panel's sprite and its shadow's: one piece per call at no budget,
    // then one invisible draw a call for each draw state not built before (a few at most).
    int calls = 1;
    while (!gl.Prepare(next, 0.0) && calls < 100) ++calls;
    EXPECT_GE(calls, 4);
    EXPECT_LE(calls, 6 + 20);
    // Done is done; a big budget does it all at once.
    EXPECT_TRUE(gl.Prepare(next, 0.0));
    rt::Scene other(*runtime, "Other");
    other.CreateObject("Mesh").AddComponent<rt::MeshRenderer>(Triangle());
    EXPECT_TRUE(gl.Prepare(other, 1000.0));
}

TEST(Prepare, SendsABigMeshInPiecesAcrossCalls) {
    REQUIRE_GL();
    rt::GlRenderer& gl = *rtest::Gl::Get().renderer;
    auto runtime = rtest::MakeRuntime();
    rt::Scene next(*runtime, "Big");
    auto big = std::make_shared<rt::Mesh>();
    for (int i = 0; i < 30000; ++i) {
        big->positions.push_back({static_cast<float>(i % 3), static_cast<float>(i % 2), 0.0f});
        big->indices.push_back(static_cast<uint32_t>(i));
    }
    next.CreateObject("Big").AddComponent<rt::MeshRenderer>(big);
    // Its vertices take four pieces at no budget, its indices one more.
    int calls = 1;
    while (!gl.Prepare(next, 0.0) && calls < 100) ++calls;
    EXPECT_GE(calls, 5);
    EXPECT_LT(calls, 100);
    EXPECT_TRUE(gl.Prepare(next, 0.0));  // complete: nothing left to send
}

}  // namespace
