// Culling: the sphere in front of the box test gives the box test's answer, everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/render/internal.h"
#include "render_test_util.h"

namespace {

using rt::detail::Pass;
using rt::detail::SceneLook;
using rt::detail::Visibility;
using rt::detail::WorldBox;

// A camera somewhere along an endless road, as the game and the menus set them up and worse.
struct View {
    SceneLook look;
    Pass pass;
};

class CullTest : public ::testing::Test {
protected:
    std::mt19937 rng{20240601};
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    bool Coin(float p = 0.5f) { return Uniform(0.0f, 1.0f) < p; }
    template <class T, size_t N>
    T Pick(const T (&values)[N]) {
        return values[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
    }

    View RandomView(rt::Scene& scene) {
        View v;
        const float curvatures[] = {0.0f, 0.5f, 2.0f, 5.0f}, trims[] = {0.0f, 0.06f, 0.3f};
        v.look.curvature = Pick(curvatures);
        v.look.trimming = Pick(trims);
        if (Coin(0.8f)) {
            v.look.farFadeStart = 52.0f;
            v.look.farFadeEnd = Pick({80.0f, 30.0f, 150.0f});
        }
        if (Coin(0.7f)) {
            v.look.nearFadeStart = 0.6f;
            v.look.nearFadeEnd = Pick({1.8f, 0.5f, 6.0f});
        }
        rt::GameObject& o = scene.CreateObject("Camera");
        // Far down the road too, where the floats are coarse.
        const float alongs[] = {0.0f, 100.0f, 3000.0f, 40000.0f};
        o.setLocalPosition({Uniform(-6, 6), Uniform(0.2f, 14.0f), Pick(alongs) + Uniform(-50, 50)});
        const float yaw = Coin(0.8f) ? Uniform(-30, 30) : Uniform(-180, 180);
        o.setLocalRotation(glm::angleAxis(glm::radians(yaw), Vector3(0, 1, 0)) *
                           glm::angleAxis(glm::radians(Uniform(-15, 60)), Vector3(1, 0, 0)));
        auto& cam = o.AddComponent<rt::Camera>();
        cam.fieldOfView = Uniform(30, 90);
        cam.farClip = Pick({60.0f, 260.0f, 400.0f});
        v.pass.camera = &cam;
        v.pass.view = cam.ViewMatrix();
        v.pass.proj = cam.ProjectionMatrix(Uniform(0.45f, 2.3f));
        v.pass.viewProj = v.pass.proj * v.pass.view;
        v.pass.camPos = o.position();
        glm::vec3 f = o.forward();
        f.y = 0.0f;
        v.pass.camForward = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0, 0, 1);
        v.pass.clear = Coin(0.8f) ? rt::Camera::Clear::Sky : rt::Camera::Clear::Color;
        return v;
    }

    // A box of model space, off its pivot or not, and a placement of it.
    struct Placement {
        glm::mat4 model;
        glm::vec3 lo, hi;
        WorldBox Box() const { return rt::detail::PlaceBox(model, lo, hi); }
        // The same box turned and scaled as it is, moved to have its world centre at `at`.
        Placement At(const glm::vec3& at) const {
            Placement p = *this;
            const glm::vec3 centre = glm::mat3(model) * ((lo + hi) * 0.5f);
            p.model[3] = glm::vec4(at - centre, 1.0f);
            return p;
        }
    };

    // A box of some shape, turned and scaled, its world centre at `at`.
    Placement RandomBox(const glm::vec3& at) {
        const float sizes[] = {0.02f, 0.3f, 1.0f, 5.0f, 40.0f};
        const glm::vec3 half(Pick(sizes) * Uniform(0.2f, 1.0f), Pick(sizes) * Uniform(0.2f, 1.0f),
                             Pick(sizes) * Uniform(0.2f, 1.0f));
        // A coin spins about its middle; a door or a rotor blade about one end.
        const glm::vec3 off =
            Coin() ? glm::vec3(0.0f)
                   : half * glm::vec3(Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2));
        glm::mat4 model(1.0f);
        if (Coin())
            model *= glm::mat4_cast(glm::angleAxis(
                Uniform(0, 6.3f),
                glm::normalize(glm::vec3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)) +
                               glm::vec3(0, 1e-3f, 0))));
        if (Coin(0.3f)) model = glm::scale(model, glm::vec3(Uniform(0.05f, 3.0f)));
        if (Coin(0.2f))
            model = glm::scale(
                model, glm::vec3(Uniform(0.3f, 2.0f), Uniform(0.3f, 2.0f), Uniform(0.3f, 2.0f)));
        return Placement{model, off - half, off + half}.At(at);
    }

    // Both tests on one box, every way it can be asked (placed or by its placement); false when
    // they disagree.
    struct Tally {
        long boxes = 0, seen = 0, near = 0;
    };
    bool Agree(const Visibility& vis, const Placement& placed, Tally& tally, std::string* why) {
        const WorldBox box = placed.Box();
        for (int surface = 0; surface < 4; ++surface) {
            Visibility::Surface s;
            s.curved = (surface & 1) != 0;
            s.fades = (surface & 2) != 0;
            bool exactNear = true;
            const bool exact = vis.SeesExact(box, s, &exactNear);
            const bool exactPlain = vis.SeesExact(box, s);
            ++tally.boxes;
            tally.seen += exact;
            tally.near += exact && exactNear;
            bool fastNear = true, modelNear = true;
            const bool fast = vis.Sees(box, s, &fastNear);
            const bool byModel = vis.Sees(placed.model, placed.lo, placed.hi, s, &modelNear);
            const bool fastPlain = vis.Sees(box, s);
            const bool modelPlain = vis.Sees(placed.model, placed.lo, placed.hi, s);
            // What `near` says of a box not seen is no one's business.
            const bool nearAgrees = !exact || (fastNear == exactNear && modelNear == exactNear);
            if (fast != exact || byModel != exact || !nearAgrees || fastPlain != exactPlain ||
                modelPlain != exactPlain || exactPlain != exact) {
                *why = "surface " + std::to_string(surface) + ": sees " + std::to_string(fast) +
                       " / by model " + std::to_string(byModel) + " / " + std::to_string(exact) +
                       ", near " + std::to_string(fastNear) + " / " + std::to_string(modelNear) +
                       " / " + std::to_string(exactNear);
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<rt::Runtime> runtime = rtest::MakeRuntime();
};

// Boxes all round the camera, near and far, small and huge: the same answers.
TEST_F(CullTest, TheSphereAnswersAsTheBoxDoesAllRound) {
    rt::Scene& scene = rtest::Install(*runtime, [](rt::Scene&) {});
    Tally tally;
    for (int v = 0; v < 300; ++v) {
        const View view = RandomView(scene);
        const Visibility vis(view.look, view.pass);
        for (int b = 0; b < 200; ++b) {
            const glm::vec3 dir = glm::normalize(
                glm::vec3(Uniform(-1, 1), Uniform(-0.6f, 0.3f), Uniform(-0.3f, 1)) + 1e-3f);
            const float dist = Pick({2.0f, 10.0f, 60.0f, 200.0f}) * Uniform(0.0f, 1.2f);
            const Placement box = RandomBox(view.pass.camPos + dir * dist);
            std::string why;
            ASSERT_TRUE(Agree(vis, box, tally, &why))
                << "view " << v << " box " << b << ": " << why;
        }
    }
    // Not an empty comparison: boxes in view, out of view and in the near fade all came up.
    EXPECT_GT(tally.seen, tally.boxes / 10);
    EXPECT_LT(tally.seen, tally.boxes * 9 / 10);
    EXPECT_GT(tally.near, tally.boxes / 100);
}

// Boxes slid along a line across every edge the box test has (a frustum plane, the horizon of
// the bend, the far fade, the near fade), found by halving, and tried a hair either side.
TEST_F(CullTest, TheSphereAnswersAsTheBoxDoesAtEveryEdge) {
    rt::Scene& scene = rtest::Install(*runtime, [](rt::Scene&) {});
    Tally tally;
    int edges = 0;
    for (int v = 0; v < 200; ++v) {
        const View view = RandomView(scene);
        const Visibility vis(view.look, view.pass);
        for (int line = 0; line < 20; ++line) {
            const Placement shape = RandomBox(glm::vec3(0.0f));
            const glm::vec3 from = view.pass.camPos;
            const glm::vec3 dir = glm::normalize(
                glm::vec3(Uniform(-1, 1), Uniform(-0.5f, 0.2f), Uniform(-0.2f, 1)) + 1e-3f);
            const float reach = Pick({3.0f, 30.0f, 160.0f});
            Visibility::Surface s;
            s.curved = Coin(0.7f);
            s.fades = Coin(0.7f);
            auto at = [&](float t) { return shape.At(from + dir * t); };
            auto answer = [&](float t) {
                bool near = false;
                const bool seen = vis.SeesExact(at(t).Box(), s, &near);
                return (seen ? 2 : 0) + (near ? 1 : 0);
            };
            constexpr int kSteps = 48;
            for (int i = 0; i < kSteps; ++i) {
                float lo = reach * i / kSteps, hi = reach * (i + 1) / kSteps;
                const int a = answer(lo);
                if (answer(hi) == a) continue;
                for (int k = 0; k < 40; ++k) {
                    const float mid = 0.5f * (lo + hi);
                    (answer(mid) == a ? lo : hi) = mid;
                }
                ++edges;
                for (float off : {0.0f, 1e-6f, 1e-4f, 1e-3f, 1e-2f, 5e-2f}) {
                    for (float t : {lo - off * (1.0f + lo), hi + off * (1.0f + hi)}) {
                        std::string why;
                        ASSERT_TRUE(Agree(vis, at(t), tally, &why))
                            << "view " << v << " line " << line << " at " << t << ": " << why;
                    }
                }
            }
        }
    }
    EXPECT_GT(edges, 2000);
}

// A view of the game: where the road sinks below the horizon of the bend, boxes resting on it
// are culled by that edge, and the two tests agree at it for every size of box.
TEST_F(CullTest, TheSphereAnswersAsTheBoxDoesAtTheHorizonOfTheRoad) {
    rt::Scene& scene = rtest::Install(*runtime, [](rt::Scene&) {});
    View view;
    view.look.curvature = 5.0f;
    view.look.trimming = 0.06f;
    view.look.farFadeStart = 52.0f;
    view.look.farFadeEnd = 400.0f;  // far beyond the horizon, so that it does not decide
    rt::GameObject& o = scene.CreateObject("Camera");
    o.setLocalPosition({0, 3.1f, 0});
    o.setLocalRotation(glm::angleAxis(glm::radians(14.0f), Vector3(1, 0, 0)));
    auto& cam = o.AddComponent<rt::Camera>();
    cam.fieldOfView = 62.0f;
    cam.farClip = 400.0f;
    view.pass.camera = &cam;
    view.pass.view = cam.ViewMatrix();
    view.pass.proj = cam.ProjectionMatrix(540.0f / 960.0f);
    view.pass.viewProj = view.pass.proj * view.pass.view;
    view.pass.camPos = o.position();
    const Visibility vis(view.look, view.pass);
    Tally tally;
    int hidden = 0;
    for (float half : {0.05f, 0.5f, 2.0f, 6.0f}) {
        float lo = 0.0f, hi = 300.0f;
        auto box = [&](float z) {
            return Placement{glm::translate(glm::mat4(1.0f), {0, half, z}), glm::vec3(-half),
                             glm::vec3(half)};
        };
        auto seen = [&](float z) { return vis.SeesExact(box(z).Box(), {}); };
        if (seen(hi) || !seen(lo + 10.0f)) continue;
        lo += 10.0f;
        for (int k = 0; k < 40; ++k) {
            const float mid = 0.5f * (lo + hi);
            (seen(mid) ? lo : hi) = mid;
        }
        ++hidden;
        for (float off : {0.0f, 1e-5f, 1e-3f, 0.1f}) {
            std::string why;
            ASSERT_TRUE(Agree(vis, box(lo - off), tally, &why)) << half << ": " << why;
            ASSERT_TRUE(Agree(vis, box(hi + off), tally, &why)) << half << ": " << why;
        }
    }
    EXPECT_EQ(hidden, 4);
}

}  // namespace
