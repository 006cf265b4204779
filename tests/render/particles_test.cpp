// Particle systems: emission, stopping, determinism and their place in the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "procedural/art.h"
#include "render_test_util.h"

namespace {

// The small margin keeps rounding in the summed t from adding one more step when it lands just
// short of the end. At the default dt, 0.1 s makes 6 calls.
void Step(rt::ParticleSystem& ps, float seconds, float dt = 1.0f / 60.0f) {
    for (float t = 0.0f; t < seconds - 1e-6f; t += dt) ps.Simulate(dt);
}

TEST(ParticlesTest, BurstAndContinuousEmission) {
    rt::ParticleSystem ps;
    ps.burst = 7;
    ps.rate = 30.0f;
    // Lifetime and duration both outlast the test, so no particle dies and no second burst comes:
    // after one second the count is 7 + 30, give or take one for rounding.
    ps.lifetime = 10.0f;
    ps.duration = 10.0f;
    EXPECT_FALSE(ps.isPlaying());
    Step(ps, 0.5f);
    EXPECT_EQ(ps.particleCount(), 0) << "nothing before Play";
    ps.Play();
    EXPECT_EQ(ps.particleCount(), 7) << "the burst comes at once";
    Step(ps, 1.0f);
    EXPECT_NEAR(ps.particleCount(), 7 + 30, 1);
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_TRUE(ps.isEmitting());
}

TEST(ParticlesTest, StopLetsLiveParticlesFinish) {
    rt::ParticleSystem ps;
    ps.rate = 50.0f;
    ps.lifetime = 0.5f;
    ps.Play();
    // The times are chosen around the lifetime of 0.5 s: the oldest particle is 0.3 s old at the
    // stop and 0.4 s after the next step, so some must remain, while the last 0.5 s outlasts even
    // the youngest.
    Step(ps, 0.3f);
    const int alive = ps.particleCount();
    ASSERT_GT(alive, 0);
    ps.Stop();
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_EQ(ps.particleCount(), alive);
    EXPECT_TRUE(ps.isPlaying()) << "still playing out";
    Step(ps, 0.1f);
    EXPECT_GT(ps.particleCount(), 0);
    EXPECT_LE(ps.particleCount(), alive);
    Step(ps, 0.5f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
}

TEST(ParticlesTest, OneShotEndsByItselfAndLoopRepeatsBursts) {
    struct Case {
        bool looping;
        int afterTwoSeconds;  // live particles after 2 s with lifetime 5
        bool playing;
    };
    // With a duration of 0.7 s the looping system bursts at 0, 0.7 and 1.4 s, giving 3 * 4 = 12,
    // and the next burst would come at 2.1 s. The one-shot keeps its first 4 and still counts as
    // playing, because they are alive although emission has ended.
    for (const Case& c : {Case{false, 4, true}, Case{true, 12, true}}) {
        SCOPED_TRACE(c.looping);
        rt::ParticleSystem ps;
        ps.looping = c.looping;
        ps.duration = 0.7f;
        ps.burst = 4;
        ps.rate = 0.0f;
        ps.lifetime = 5.0f;
        ps.Play();
        Step(ps, 2.0f);
        EXPECT_EQ(ps.particleCount(), c.afterTwoSeconds);
        EXPECT_EQ(ps.isEmitting(), c.looping);
        EXPECT_EQ(ps.isPlaying(), c.playing);
    }
    // The duration stays at its default here; that and the 0.2 s lifetime must both run out within
    // 1.5 s.
    rt::ParticleSystem once;
    once.looping = false;
    once.burst = 3;
    once.lifetime = 0.2f;
    once.Play();
    Step(once, 1.5f);
    EXPECT_FALSE(once.isPlaying());
}

TEST(ParticlesTest, SameSeedSameParticles) {
    auto run = [](uint32_t seed) {
        rt::ParticleSystem ps;
        ps.seed = seed;
        ps.burst = 10;
        // Spread, speed jitter and the sphere shape give the seed something to vary; without such
        // settings two seeds could look alike.
        ps.spread = 90.0f;
        ps.speedJitter = 0.5f;
        ps.shape = rt::ParticleSystem::Shape::Sphere;
        ps.shapeRadius = 0.5f;
        ps.gravity = {0, -9, 0};
        ps.Play();
        Step(ps, 0.25f);
        // The lambda returns a copy, which outlives the local system.
        return ps.particles();
    };
    auto a = run(3), b = run(3), c = run(4);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].pos, b[i].pos);
    bool differs = false;
    for (size_t i = 0; i < a.size() && i < c.size(); ++i) differs = differs || a[i].pos != c[i].pos;
    EXPECT_TRUE(differs);

    // Playing again restarts the same sequence.
    rt::ParticleSystem ps;
    ps.burst = 5;
    ps.rate = 0.0f;
    ps.lifetime = 0.1f;
    ps.Play();
    // This must be a copy, since the second Play refills the system's own list. Velocities are
    // compared straight after each Play, before any step can change them.
    auto first = ps.particles();
    Step(ps, 0.5f);
    ps.Play();
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(ps.particles()[i].vel, first[i].vel);
}

TEST(ParticlesTest, RingOrbitKeepsRadiusAndCapIsRespected) {
    rt::ParticleSystem ps;
    ps.shape = rt::ParticleSystem::Shape::Ring;
    ps.shapeRadius = 0.4f;
    // With no speed of their own the particles move round by the orbit alone. The radius is
    // measured in x and z, leaving height out of it.
    ps.speed = 0.0f;
    ps.orbitSpeed = 200.0f;
    ps.burst = 5;
    ps.lifetime = 3.0f;
    ps.Play();
    const Vector3 start = ps.particles()[0].pos;
    Step(ps, 0.5f);
    for (const auto& p : ps.particles())
        EXPECT_NEAR(glm::length(glm::vec2(p.pos.x, p.pos.z)), 0.4f, 1e-3f);
    // A ring standing still would pass the radius check too, so the distance covered is checked as
    // well.
    EXPECT_GT(glm::distance(start, ps.particles()[0].pos), 0.2f) << "it moved round";

    rt::ParticleSystem capped;
    // About 1000 particles are due in the second and none dies to make room, so the count stops at
    // exactly 20.
    capped.maxParticles = 20;
    capped.rate = 1000.0f;
    capped.lifetime = 5.0f;
    capped.Play();
    Step(capped, 1.0f);
    EXPECT_EQ(capped.particleCount(), 20);
}

TEST(ParticlesTest, ColourOverLifeInterpolatesKeys) {
    rt::ParticleSystem ps;
    // The three keys are spread evenly over life, at 0, 0.5 and 1. An age of 0.25 is halfway
    // between the first two, hence the grey, and an age past 1 holds the last key.
    ps.colorOverLife = {glm::vec4(0, 0, 0, 1), glm::vec4(1, 1, 1, 1), glm::vec4(1, 0, 0, 0)};
    EXPECT_EQ(ps.ColorAt(0.0f), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(ps.ColorAt(0.25f), glm::vec4(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(ps.ColorAt(0.5f), glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(ps.ColorAt(1.0f), glm::vec4(1, 0, 0, 0));
    EXPECT_EQ(ps.ColorAt(7.0f), glm::vec4(1, 0, 0, 0));
}

// In a running scene: simulated in the animation phase, in game time, and (re)started by
// activation when asked to.
TEST(ParticlesTest, RunsInTheFrameAndFollowsActivation) {
    auto runtime = rtest::MakeRuntime();
    rt::ParticleSystem* stars = nullptr;
    rt::ParticleSystem* flash = nullptr;
    rt::GameObject* starsObj = nullptr;
    rtest::Install(*runtime, [&](rt::Scene& s) {
        rt::GameObject& a = s.CreateObject("Stars");
        art::BuildDizzyStars(a);
        a.SetActive(false);
        starsObj = &a;
        // The object is already inactive, so the search has to be told to include inactive ones.
        stars = a.GetComponentInChildren<rt::ParticleSystem>(true);
        rt::GameObject& b = s.CreateObject("Flash");
        flash = &art::BuildCoinFlash(b);
    });
    runtime->Frame(1.0 / 60, {});
    EXPECT_FALSE(stars->isPlaying());
    EXPECT_FALSE(flash->isPlaying());

    flash->Play();
    const int n = flash->particleCount();
    ASSERT_GT(n, 0);
    const Vector3 p0 = flash->particles()[0].pos;
    runtime->Frame(1.0 / 60, {});
    EXPECT_NE(flash->particles()[0].pos, p0) << "moved in the frame";

    // The frame is still given 1/60 s of real time, but scaled to zero it moves nothing.
    runtime->time.setTimeScale(0.0f);
    const Vector3 p1 = flash->particles()[0].pos;
    runtime->Frame(1.0 / 60, {});
    EXPECT_EQ(flash->particles()[0].pos, p1) << "paused with the game";
    runtime->time.setTimeScale(1.0f);
    for (int i = 0; i < 60; ++i) runtime->Frame(1.0 / 60, {});
    EXPECT_FALSE(flash->isPlaying()) << "a coin flash ends by itself";

    // Activation itself starts the stars: they are playing before the next frame runs.
    starsObj->SetActive(true);
    EXPECT_TRUE(stars->isPlaying());
    runtime->Frame(1.0 / 60, {});
    EXPECT_GT(stars->particleCount(), 0);
    // Unlike Stop, which lets live particles finish, deactivation removes them at once.
    starsObj->SetActive(false);
    EXPECT_EQ(stars->particleCount(), 0) << "hidden effects leave nothing behind";
}

}  // namespace
