// The giant chef's visit: every vertex of its walking pose, as the renderer places it, lies
// inside the game camera's view at each screen shape from landscape 4:3 to tall portrait.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../support/game_support.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "run/GiantChefFraming.h"
#include "run/PlayerMovement.h"
#include "scenes/game_scene.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

struct Extent {
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
};

class GiantChefTest : public ::testing::Test {
protected:
    GiantChefTest() : runtime(testsupport::RunOptions(5)) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Game_Scene"));
        scenes::GameSceneOptions opt;
        opt.track = false;
        opt.hud = false;
        refs = scenes::BuildGameScene(runtime.scene(), opt);
        testsupport::AddGround(runtime.scene(), 1000.0f, 2400.0f);
        giant = refs.player->child(5);
        skin = giant->GetComponentInChildren<rt::SkinnedMeshRenderer>(true);
        camera = refs.player->child(2)->GetComponentInChildren<rt::Camera>(true);
    }

    void Step() { driver.Step(kDt); }

    // Widens `e` to where the chef's skinned vertices land in normalized device coordinates
    // this frame, after the world's bend, as the main shader puts them.
    void Project(Extent& e) const {
        const int w = runtime.screen.width, h = runtime.screen.height;
        const glm::mat4 viewProj =
            camera->ProjectionMatrix(float(w) / float(h)) * camera->ViewMatrix();
        const Vector3 camPos = camera->gameObject().position();
        Vector3 fwd = camera->gameObject().forward();
        fwd.y = 0.0f;
        fwd = glm::normalize(fwd);
        const float curvature = rt::ShaderGlobals::GetFloat("_Curvature");
        const float trimming = rt::ShaderGlobals::GetFloat("_Trimming");
        const rt::Mesh& m = *skin->mesh;
        for (size_t v = 0; v < m.positions.size(); ++v) {
            glm::mat4 skinning(0.0f);
            for (int k = 0; k < 4; ++k) {
                const int b = m.boneIndices[v][k];
                skinning += m.boneWeights[v][k] *
                            (skin->bones[size_t(b)]->localToWorld() * m.bindPoses[size_t(b)]);
            }
            glm::vec4 wp = skinning * glm::vec4(m.positions[v], 1.0f);
            wp.y -= rt::CurvatureDrop(glm::dot(Vector3(wp) - camPos, fwd), curvature, trimming);
            const glm::vec4 clip = viewProj * wp;
            EXPECT_GT(clip.w, camera->nearClip);
            const float x = clip.x / clip.w, y = clip.y / clip.w;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.bottom = std::min(e.bottom, y);
            e.top = std::max(e.top, y);
        }
    }

    rt::Runtime runtime;
    scenes::GameSceneRefs refs;
    testsupport::FrameDriver driver{runtime, {}};
    rt::GameObject* giant = nullptr;
    rt::SkinnedMeshRenderer* skin = nullptr;
    rt::Camera* camera = nullptr;
};

TEST_F(GiantChefTest, TheWholeChefIsInViewAtEveryScreenShape) {
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(camera, nullptr);
    // To the visit, by the runner's own schedule.
    for (int i = 0; i < 5000 && !refs.runner->bigCookOnScene; ++i) Step();
    ASSERT_TRUE(refs.runner->bigCookOnScene);
    ASSERT_TRUE(giant->activeInHierarchy());

    struct Shape {
        int width, height;
        bool atItsSpot;  // wide enough for the spot beside the road
    } shapes[] = {{800, 600, true},    {1920, 1080, true},  {2340, 1080, true}, {540, 960, false},
                  {1080, 2340, false}, {1080, 1920, false}, {1920, 1080, true}};
    // One walk cycle at each shape, turned from one to the next in the middle of the visit
    // as a phone is.
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        runtime.screen.width = s.width;
        runtime.screen.height = s.height;
        Extent all;
        for (int f = 0; f < 72; ++f) {
            Step();
            ASSERT_TRUE(refs.runner->bigCookOnScene);
            Project(all);
        }
        EXPECT_GT(all.left, -1.0f);
        EXPECT_LT(all.right, 1.0f);
        EXPECT_GT(all.bottom, -1.0f);
        EXPECT_LT(all.top, 1.0f);
        // On the right of the view, clear of the chicken in its middle.
        EXPECT_GT(all.left, 0.0f);
        EXPECT_EQ(giant->localPosition() == giant->GetComponent<GiantChefFraming>()->home,
                  s.atItsSpot);
    }
}

}  // namespace
