// Road and obstacle blocks are laid wholly past the far fade of the game camera: in the frame
// one joins, every surface of it is faded out, so it comes into view without a pop.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "bot_run.h"
#include "platform/render.h"

namespace {

std::set<const rt::GameObject*> Blocks(const rt::GameObject& spawner) {
    std::set<const rt::GameObject*> out;
    for (int i = 0; i < spawner.childCount(); ++i) out.insert(spawner.child(i));
    return out;
}

// How near the camera the nearest drawn vertex under `block` is.
float Nearest(const rt::GameObject& block, const Vector3& camera) {
    std::vector<rt::RenderComponent*> renderers;
    block.GetComponentsInChildren(renderers);
    float nearest = 1e9f;
    for (const rt::RenderComponent* rc : renderers) {
        if (!rc->mesh || !rc->enabled()) continue;
        const glm::mat4& m = rc->gameObject().localToWorld();
        for (const Vector3& p : rc->mesh->positions)
            nearest = std::min(nearest, glm::length(Vector3(m * glm::vec4(p, 1.0f)) - camera));
    }
    return nearest;
}

TEST(LaidAhead, NewBlocksJoinPastTheFarFade) {
    BotRun run;
    rt::Scene& scene = run.scene();
    const float fadeEnd = scene.system<rt::RenderSettings>().farFadeEnd;
    ASSERT_GT(fadeEnd, 0.0f);
    const rt::GameObject* spawners[] = {scene.Find("RoadSpawner"), scene.Find("Obs")};
    const rt::GameObject* camera = scene.Find("MainCamera");
    ASSERT_TRUE(spawners[0] && spawners[1] && camera);

    run.Step();  // the first window is there from the start
    std::set<const rt::GameObject*> before[2] = {Blocks(*spawners[0]), Blocks(*spawners[1])};
    int laid = 0;
    // Three blocks of each, the last one laid in flight.
    for (int frame = 1; frame < 800; ++frame) {
        run.Step();
        for (int s = 0; s < 2; ++s) {
            std::set<const rt::GameObject*> now = Blocks(*spawners[s]);
            for (const rt::GameObject* block : now) {
                if (before[s].count(block) != 0) continue;
                ++laid;
                EXPECT_GE(Nearest(*block, camera->position()), fadeEnd)
                    << block->name() << " at frame " << frame;
            }
            before[s] = std::move(now);
        }
    }
    EXPECT_EQ(laid, 6);
}

}  // namespace
