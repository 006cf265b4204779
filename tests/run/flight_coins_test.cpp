// The rocket flight's schedule from the pick-up to the landing, one flight per run, and coin
// pick-ups: counted once each, labelled, spinning, and the growing flight coins.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/ui.h"
#include "run/Coin.h"
#include "run/Item_Rockets.h"
#include "run_fixture.h"
#include "track/Obs.h"

struct CoinProbe {
    static float rotationSpeed(const Coin& c) { return c.rotationSpeed; }
    static float rotationSpeed(const CoinFly& c) { return c.rotationSpeed; }
};

namespace {

using P = PlayerMovementProbe;

class FlightTest : public RunFixture {
protected:
    // A rocket pick-up on the runner's lane, its trigger `ahead` units in front of the feet.
    rt::GameObject& AddRocket(float ahead) {
        auto& o = scene().CreateObject("Rocket");
        o.setTag(tags::kFlySkill);
        o.setLayer(layers::kPickup);
        o.setPosition(player().position() + Vector3(0.0f, 0.0f, ahead + 0.6f));
        o.CreateChild("Rockets");
        o.CreateChild("SunShine");
        o.AddComponent<rt::Collider>(rt::ColliderShape::Sphere(Vector3(0, 0.9f, 0), 0.6f), true);
        o.AddComponent<Item_Rockets>();
        return o;
    }
    // Steps until the frame before the first one whose clock is at or past `deadline`.
    void RunUpTo(double deadline) {
        while (runtime.time.time() + kDt < deadline - 1e-9) Step();
    }
    rt::GameObject& coinSpawner() { return *runner().coinSpawner; }
};

TEST_F(FlightTest, ScheduleFromThePickUpToTheLanding) {
    AddRocket(3.0f);
    while (!runner().isFlight) {
        Step();
        ASSERT_LT(runtime.time.time(), 2.0) << "never reached the pick-up";
    }
    const double t0 = runtime.time.time();
    EXPECT_EQ(runtime.store().GetInt("CheckRockets"), 1);
    EXPECT_TRUE(P::rockets(runner())->activeSelf());
    EXPECT_TRUE(coinSpawner().activeSelf());
    EXPECT_TRUE(refs.obs->flightMode);
    EXPECT_EQ(Count("cue Rockets"), 1);
    Step();
    EXPECT_EQ(scene().Find("Rocket"), nullptr) << "the pick-up is gone";

    // 10 s: the rockets cut out and the surprise begins in the same step.
    RunUpTo(t0 + 10.0);
    EXPECT_TRUE(runner().isFlight);
    const float yAtCut = player().position().y;
    EXPECT_NEAR(yAtCut, 2.0f * static_cast<float>(runtime.time.time() - t0), 0.05f)
        << "rises at 2 a second";
    Step();
    EXPECT_FALSE(runner().isFlight);
    EXPECT_TRUE(runner().isSurprise);
    EXPECT_FALSE(refs.obs->flightMode);
    EXPECT_GT(player().position().y, yAtCut) << "still rising";

    // 11.5 s: the pack goes and the slow descent starts.
    RunUpTo(t0 + 11.5);
    EXPECT_TRUE(runner().isSurprise);
    EXPECT_TRUE(P::rockets(runner())->activeSelf());
    Step();
    EXPECT_FALSE(runner().isSurprise);
    EXPECT_TRUE(P::isLanding(runner()));
    EXPECT_FALSE(P::rockets(runner())->activeSelf());
    EXPECT_FLOAT_EQ(P::gravity(runner()), -2.0f);
    const float top = player().position().y;
    Run(1.0);
    const float fell = top - player().position().y;
    EXPECT_GT(fell, 0.0f);
    EXPECT_LT(fell, 2.0f) << "glides, does not drop";

    // 15.5 s: the coin spawner is switched off.
    RunUpTo(t0 + 15.5);
    EXPECT_TRUE(coinSpawner().activeSelf());
    Step();
    EXPECT_FALSE(coinSpawner().activeSelf());

    // The landing, whenever the ground is reached, gives the ground's gravity back.
    for (int i = 0; i < 3000 && P::isLanding(runner()); ++i) Step();
    EXPECT_FALSE(P::isLanding(runner()));
    EXPECT_FLOAT_EQ(P::gravity(runner()), -30.0f);
    EXPECT_NEAR(player().position().y, 0.0f, 0.05f);
    EXPECT_FALSE(runner().isSmash);
}

TEST_F(FlightTest, OnePickUpPerRun) {
    AddRocket(2.0f);
    while (!runner().isFlight) Step();
    // A pick-up that becomes active after the first was taken removes itself.
    rt::GameObject& later = AddRocket(-40.0f);
    Step();
    Step();
    EXPECT_EQ(scene().Find("Rocket"), nullptr);
    (void)later;
    EXPECT_EQ(Count("cue Rockets"), 1);
}

// ---- coins ----

class CoinTest : public RunFixture {
protected:
    rt::GameObject& AddCoin(float z, bool flying = false) {
        auto& o = scene().CreateObject("Coin");
        o.setTag(tags::kCoin);
        o.setLayer(layers::kPickup);
        o.setPosition(Vector3(0.0f, 0.6f, z));
        o.CreateChild("CoinModel");
        o.AddComponent<rt::Collider>(rt::ColliderShape::Sphere(Vector3(0), 0.45f), true);
        if (flying)
            o.AddComponent<CoinFly>();
        else
            o.AddComponent<Coin>();
        return o;
    }
};

TEST_F(CoinTest, EachCoinCountsOnceAndTheLabelFollows) {
    ASSERT_NE(runner().coinText, nullptr);
    Step();
    EXPECT_EQ(runner().coinText->text(), "0");
    const float z = player().position().z;
    for (int i = 0; i < 10; ++i) AddCoin(z + 3.0f + 2.0f * static_cast<float>(i));
    // Two coins side by side are touched in the same frame and add two.
    AddCoin(z + 30.0f);
    AddCoin(z + 30.0f);
    Run(2.5);
    EXPECT_EQ(runner().numberOfCoins, 12);
    EXPECT_EQ(runner().coinText->text(), "12");
    EXPECT_EQ(Count("cue CoinAndItem"), 12);
    EXPECT_EQ(scene().Find("Coin"), nullptr) << "every coin removed itself";
}

TEST_F(CoinTest, OnlyTheRunnerCollectsACoin) {
    rt::GameObject& coin = AddCoin(player().position().z + 50.0f);
    Step();
    auto& other = scene().CreateObject("Stranger");
    auto& c = other.AddComponent<rt::Collider>(rt::ColliderShape::Box({}, Vector3(1)));
    coin.GetComponent<Coin>()->OnTriggerEnter(c);
    Step();
    EXPECT_EQ(runner().numberOfCoins, 0);
    EXPECT_NE(scene().Find("Coin"), nullptr);
}

TEST_F(CoinTest, SpinSpeedsAreWholeDegreesFrom90To149) {
    std::vector<Coin*> coins;
    for (int i = 0; i < 40; ++i) coins.push_back(AddCoin(500.0f).GetComponent<Coin>());
    Step();
    std::set<float> speeds;
    for (Coin* c : coins) {
        const float s = CoinProbe::rotationSpeed(*c);
        EXPECT_GE(s, 90.0f);
        EXPECT_LE(s, 149.0f);
        EXPECT_EQ(s, std::floor(s));
        speeds.insert(s);
    }
    EXPECT_GT(speeds.size(), 20u);
}

TEST_F(CoinTest, AFlightCoinGrowsInThreeStepsEachTimeItBecomesActive) {
    rt::GameObject& coin = AddCoin(500.0f, true);
    coin.setLocalScale(Vector3(0.02f));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // It became active just now, between frames: its waits count from this clock.
        const double t0 = runtime.time.time();
        const float kept = coin.localScale().x;
        for (auto [at, scale] : {std::pair{0.25, 0.04f}, {0.5, 0.06f}, {0.75, 0.08f}}) {
            while (runtime.time.time() + kDt < t0 + at - 1e-9) Step();
            EXPECT_NE(coin.localScale().x, scale) << "before " << at;
            Step();
            EXPECT_FLOAT_EQ(coin.localScale().x, scale) << "at " << at;
        }
        if (round == 0) {
            EXPECT_FLOAT_EQ(kept, 0.02f);
        }
        coin.SetActive(false);
        Step();
        coin.SetActive(true);
    }
}

}  // namespace
