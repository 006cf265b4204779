// The game's far clouds: always some in view, portrait or landscape, running or flying, and a
// cloud that drifts off one side comes back on the other out of sight, so none pops in.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bot_run.h"
#include "engine/render/internal.h"
#include "platform/render.h"
#include "track/CloudLayer.h"

namespace {

struct Screen {
    const char* name;
    int w, h;
};

// The clouds the renderer draws in a frame of that size (the others it culls).
std::set<const rt::GameObject*> Drawn(rt::Scene& scene, const Screen& screen,
                                      const std::vector<const rt::GameObject*>& clouds,
                                      rt::detail::FrameList& list) {
    rt::detail::BuildFrame(scene, screen.w, screen.h, {}, list);
    const rt::MeshPtr& mesh = clouds[0]->GetComponent<rt::MeshRenderer>()->mesh;
    std::set<const rt::GameObject*> out;
    for (const rt::detail::Pass& pass : list.passes)
        for (const rt::detail::MeshBatch& b : pass.opaque) {
            if (b.mesh != mesh.get()) continue;
            for (uint32_t k = 0; k < b.instanceCount; ++k)
                for (const rt::GameObject* c : clouds)
                    if (c->localToWorld() == list.instances[b.firstInstance + k]) out.insert(c);
        }
    return out;
}

TEST(SkyClouds, FollowTheCameraAndComeBackOutOfSight) {
    BotRun run;
    rt::Scene& scene = run.scene();
    rt::GameObject* sky = scene.Find("SkyClouds");
    const rt::GameObject* camera = scene.Find("MainCamera");
    ASSERT_TRUE(sky && camera);
    CloudLayer* layer = sky->GetComponent<CloudLayer>();
    ASSERT_NE(layer, nullptr);
    // A stiff wind: many clouds go round in a short run.
    layer->wind = 12.0f;
    std::vector<const rt::GameObject*> clouds;
    for (int i = 0; i < sky->childCount(); ++i) clouds.push_back(sky->child(i));
    ASSERT_GE(clouds.size(), 6u);

    const Screen screens[] = {{"portrait", 540, 960}, {"landscape", 1920, 1080}};
    rt::detail::FrameList list;
    run.Step();
    std::vector<Vector3> before;
    std::set<const rt::GameObject*> seen[2];
    for (const rt::GameObject* c : clouds) before.push_back(c->localPosition());
    for (int s = 0; s < 2; ++s) seen[s] = Drawn(scene, screens[s], clouds, list);
    const float start = camera->position().z;
    float highest = camera->position().y;
    int comebacks = 0;
    // Past the first flight.
    for (int frame = 1; frame < 1500; ++frame) {
        run.Step();
        const Vector3 cam = camera->position();
        highest = std::max(highest, cam.y);
        // A frame behind at most: the camera may move after the layer's step.
        ASSERT_NEAR(sky->position().x, cam.x, 1.0f) << "frame " << frame;
        ASSERT_NEAR(sky->position().z, cam.z, 1.0f) << "frame " << frame;
        std::set<const rt::GameObject*> now[2];
        for (int s = 0; s < 2; ++s) {
            now[s] = Drawn(scene, screens[s], clouds, list);
            EXPECT_FALSE(now[s].empty())
                << "an empty " << screens[s].name << " sky at frame " << frame;
        }
        for (size_t i = 0; i < clouds.size(); ++i) {
            const Vector3 p = clouds[i]->localPosition();
            if (glm::length(p - before[i]) > 0.2f * layer->distance) {
                ++comebacks;
                for (int s = 0; s < 2; ++s) {
                    EXPECT_EQ(seen[s].count(clouds[i]), 0u)
                        << "left a " << screens[s].name << " view in sight at frame " << frame;
                    EXPECT_EQ(now[s].count(clouds[i]), 0u)
                        << "came back into a " << screens[s].name << " view at frame " << frame;
                }
            }
            before[i] = p;
        }
        seen[0] = std::move(now[0]);
        seen[1] = std::move(now[1]);
    }
    EXPECT_GT(camera->position().z - start, 300.0f);
    EXPECT_GT(highest, 8.0f) << "no flight";
    EXPECT_GT(comebacks, 10);
}

}  // namespace
