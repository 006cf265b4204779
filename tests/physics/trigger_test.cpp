// Trigger events: when they arrive, once per overlap, both sides, exact shapes, fast bodies,
// moving triggers, and handlers that switch things off.
#include <string>

#include "fixture.h"

namespace {

using namespace physics_test;

// Moves its body each frame by a fixed velocity; logs its steps and trigger events.
class Mover : public rt::Component {
public:
    Mover(Vector3 v, std::vector<std::string>* log) : velocity(v), log_(log) {}
    void Update() override {
        log_->push_back("update");
        GetComponent<rt::CharacterBody>()->Move(velocity * runtime().time.deltaTime());
    }
    void OnTriggerEnter(rt::Collider& other) override {
        log_->push_back("enter " + other.gameObject().name());
    }
    Vector3 velocity;

private:
    std::vector<std::string>* log_;
};

rt::GameObject& Coin(rt::Scene& s, const std::string& name, const Vector3& p, float size = 0.5f) {
    rt::GameObject& o = s.CreateObject(name);
    o.setTag(tags::kCoin);
    o.setLayer(layers::kPickup);
    o.setPosition(p);
    o.AddComponent<rt::Collider>(rt::ColliderShape::Box({0, 0, 0}, Vector3(size)), true);
    o.AddComponent<Recorder>();
    return o;
}

TEST_F(PhysicsTest, EnterArrivesAtTheStartOfTheNextFrameBeforeTheSteps) {
    Ground();
    std::vector<std::string> log;
    rt::GameObject* player = nullptr;
    Body({0, 0.005f, 0}, &player);
    player->AddComponent<Mover>(Vector3(0, 0, 60), &log);  // one unit per frame
    Coin(scene(), "Coin", {0, 0.5f, 2.6f});
    for (int i = 0; i < 4; ++i) Frame();
    // Frame 3's move passes through the coin; frame 4 tells, before its steps.
    const std::vector<std::string> want = {"update", "update", "update", "enter Coin", "update"};
    EXPECT_EQ(log, want);
}

TEST_F(PhysicsTest, OneEnterPerOverlapOnBothSides) {
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    rt::GameObject& coin = Coin(scene(), "Coin", {0, 0.5f, 2});
    const float dt = 1.0f / 60;
    for (int i = 0; i < 30; ++i) {  // through the coin and beyond, 3 units
        body.Move({0, -0.01f, 6 * dt});
        Frame();
    }
    ASSERT_EQ(Rec(*player).entered.size(), 1u);
    EXPECT_EQ(Rec(*player).entered[0], coin.GetComponent<rt::Collider>());
    ASSERT_EQ(Rec(coin).entered.size(), 1u);
    EXPECT_EQ(Rec(coin).entered[0], &body);
    EXPECT_TRUE(Rec(coin).entered[0]->gameObject().CompareTag(tags::kPlayer));
    for (int i = 0; i < 30; ++i) {  // back through it: a new overlap
        body.Move({0, -0.01f, -6 * dt});
        Frame();
    }
    EXPECT_EQ(Rec(*player).entered.size(), 2u);
    EXPECT_EQ(Rec(coin).entered.size(), 2u);
}

TEST_F(PhysicsTest, StandingInsideATriggerGivesOneEvent) {
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0, 0}, &player);
    rt::GameObject& zone = Coin(scene(), "Zone", {0, 1, 0}, 3);
    for (int i = 0; i < 20; ++i) {
        body.Move({0, 0, 0});
        Frame();
    }
    EXPECT_EQ(Rec(*player).entered.size(), 1u);
    EXPECT_EQ(Rec(zone).entered.size(), 1u);
}

TEST_F(PhysicsTest, TwoTriggersInOneFrameGiveTwoEventsEachSide) {
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    rt::GameObject& a = Coin(scene(), "A", {0, 0.5f, 1});
    rt::GameObject& b = Coin(scene(), "B", {0, 0.5f, 1.8f});
    body.Move({0, -0.01f, 2});
    Frame();
    ASSERT_EQ(Rec(*player).entered.size(), 2u);
    EXPECT_NE(Rec(*player).entered[0], Rec(*player).entered[1]);
    EXPECT_EQ(Rec(a).entered.size(), 1u);
    EXPECT_EQ(Rec(b).entered.size(), 1u);
}

// A body covering up to 3 units in one move meets every coin it passes, wherever it lands.
class FastBodyTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(FastBodyTest, FastMoveCollectsCoinsAlongTheWay) {
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, GetParam()}, &player);
    std::vector<rt::GameObject*> coins;
    for (int i = 0; i < 10; ++i)
        coins.push_back(
            &Coin(scene(), "Coin" + std::to_string(i), {0, 0.5f, 5.0f + 2.0f * i}, 0.3f));
    for (int i = 0; i < 12; ++i) {
        body.Move({0, -0.01f, 3});
        Frame();
    }
    EXPECT_EQ(Rec(*player).entered.size(), coins.size());
    for (rt::GameObject* c : coins) EXPECT_EQ(Rec(*c).entered.size(), 1u) << c->name();
}

INSTANTIATE_TEST_SUITE_P(StartOffsets, FastBodyTest, ::testing::Values(0.0f, 0.7f, 1.3f, 2.9f));

TEST_F(PhysicsTest, TriggerMovingOntoAStandingBodyIsNoticed) {
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    body.Move({0, -0.01f, 0});
    rt::GameObject& chef = Coin(scene(), "Chef", {2, 0.8f, 0.15f}, 1);
    Frame();
    EXPECT_TRUE(Rec(*player).entered.empty());
    chef.setPosition({1.2f, 0.8f, 0.15f});  // the leap, a frame at a time
    Frame();
    EXPECT_TRUE(Rec(*player).entered.empty());
    chef.setPosition({0.5f, 0.8f, 0.15f});
    Frame();
    EXPECT_EQ(Rec(*player).entered.size(), 1u);
    EXPECT_EQ(Rec(chef).entered.size(), 1u);
}

TEST_F(PhysicsTest, OverlapIsTestedOnTheExactShapes) {
    rt::GameObject* player = nullptr;
    Body({0, 0, 0}, &player);
    // The sphere's bounding box reaches the capsule; the sphere does not.
    rt::GameObject& ball = scene().CreateObject("Ball");
    ball.setPosition({0.55f, 0.75f, 0.15f + 0.55f});
    ball.AddComponent<rt::Collider>(rt::ColliderShape::Sphere({0, 0, 0}, 0.5f), true);
    // A box turned 45 degrees: its bounding box reaches the capsule, its face stays 0.23 away.
    rt::GameObject& diamond = scene().CreateObject("Diamond");
    diamond.setPosition({-0.5f - 0.1f, 0.75f, 0.15f - 0.5f - 0.1f});
    diamond.setRotation(glm::angleAxis(glm::radians(45.0f), Vector3(0, 1, 0)));
    diamond.AddComponent<rt::Collider>(rt::ColliderShape::Box({0, 0, 0}, {1, 1, 1}), true);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(Rec(*player).entered.empty());
    ball.setPosition({0.4f, 0.75f, 0.15f + 0.4f});  // 0.566 from the axis: overlapping
    Frame();
    EXPECT_EQ(Rec(*player).entered.size(), 1u);
}

TEST_F(PhysicsTest, LeavingTheWorldEndsTheOverlap) {
    rt::GameObject* player = nullptr;
    Body({0, 0, 0}, &player);
    rt::GameObject& coin = Coin(scene(), "Coin", {0, 0.5f, 0.15f});
    Frame();
    ASSERT_EQ(Rec(*player).entered.size(), 1u);
    coin.SetActive(false);
    Frame();
    coin.SetActive(true);
    Frame();
    EXPECT_EQ(Rec(*player).entered.size(), 2u);
    // Switched off and on between two frames counts as a new overlap too.
    coin.SetActive(false);
    coin.SetActive(true);
    Frame();
    EXPECT_EQ(Rec(*player).entered.size(), 3u);
    // The body leaving and coming back likewise.
    player->SetActive(false);
    Frame();
    player->SetActive(true);
    Frame();
    EXPECT_EQ(Rec(*player).entered.size(), 4u);
    EXPECT_EQ(Rec(coin).entered.size(), 4u);
}

TEST_F(PhysicsTest, TriggersDoNotBlockAndIgnoreTheBodysOwnTriggers) {
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    player->AddComponent<rt::Collider>(rt::ColliderShape::Box({0, 1, 0}, {2, 2, 2}), true);
    rt::GameObject& chef = scene().CreateObject("GiantChef", player);
    chef.AddComponent<rt::Collider>(rt::ColliderShape::Sphere({0, 1, 0}, 1), true);
    Coin(scene(), "Gate", {0, 1, 1}, 2);
    body.Move({0, -0.01f, 3});
    EXPECT_NEAR(player->position().z, 3.0f, 1e-5f);
    Frame();
    ASSERT_EQ(Rec(*player).entered.size(), 1u);
    EXPECT_EQ(Rec(*player).entered[0]->gameObject().name(), "Gate");
}

TEST_F(PhysicsTest, HandlersMaySwitchOffOrDestroyWhatTheyMeet) {
    Ground();
    rt::GameObject* player = nullptr;
    rt::CharacterBody& body = Body({0, 0.005f, 0}, &player);
    rt::GameObject& a = Coin(scene(), "A", {0, 0.5f, 1});
    rt::GameObject& b = Coin(scene(), "B", {0, 0.5f, 1.8f});
    rt::GameObject& c = Coin(scene(), "C", {0, 0.5f, 2.6f});
    // The coin's own handler destroys it; the body's handler switches off every coin it meets.
    Rec(a).onEnter = [&](rt::Collider&) { scene().Destroy(a); };
    Rec(*player).onEnter = [&](rt::Collider& other) { other.gameObject().SetActive(false); };
    body.Move({0, -0.01f, 2.8f});
    Frame();
    EXPECT_EQ(Rec(*player).entered.size(), 3u);
    // Each coin was switched off by the body's side before its own turn came.
    EXPECT_TRUE(Rec(a).entered.empty());
    EXPECT_TRUE(Rec(b).entered.empty());
    EXPECT_TRUE(Rec(c).entered.empty());
    EXPECT_FALSE(b.activeSelf());

    // A coin side that destroys its object and the body: nothing breaks.
    rt::GameObject& d = Coin(scene(), "D", {0, 0.5f, 3.2f});
    Rec(*player).onEnter = nullptr;
    Rec(d).onEnter = [&](rt::Collider& other) {
        scene().Destroy(d);
        scene().Destroy(other.gameObject());
    };
    body.Move({0, -0.01f, 0.5f});
    Frame();
    EXPECT_EQ(scene().Find("D"), nullptr);
    EXPECT_EQ(scene().Find("Player"), nullptr);
    Frame();
}

}  // namespace
