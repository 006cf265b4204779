// The reward chest: the wait in wall-clock ticks, the countdown, the opening's schedule and
// the prize.
#include "menu/Chest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "../support/flow_fixture.h"
#include "platform/ui.h"

namespace {

// A tick is 100 ns, which makes 10,000 of them a millisecond.
constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr uint64_t kTicksPerMs = 10'000;

// Two clocks run apart here. The wait reads wall time from `now`, which moves only when a test
// assigns it, while the opening's schedule follows the game clock that Step and Run advance. The
// lambda reads the member on each call, so a new value takes effect at once.
class ChestTest : public FlowFixture {
protected:
    ChestTest() {
        runtime.services.clock = [this] { return now; };
    }
    // Opens the menu with a five-second wait (the chest's own default).
    void OpenWithShortWait() {
        OpenMenu();
        // Set once the menu has built the chest but before its first frame, so that frame already
        // works with five seconds.
        menu.chest->msToWait = 5000.0f;
        Step();
    }
    Chest& chest() { return *menu.chest; }
    bool Ready() { return chest().chestButton->interactable(); }
    std::string Timer() { return chest().chestTimer->text(); }
    float TimerAlpha() { return chest().chestTimer->color().a; }
    bool OpenSprite() {
        return Object("ChestImage")->GetComponent<rt::Image>()->sprite == chest().chestOpen;
    }
    bool PrizeShowing() { return chest().prizeCoins->activeSelf(); }
    int32_t Coins() { return store().GetInt("numberOfCoins"); }
    std::string Label(std::string_view name) {
        return Object(name)->GetComponent<rt::Text>()->text();
    }

    uint64_t now = 638'000'000'000'000'000ull;  // a day in the 2020s
};

// Elapsed ticks are cut to whole milliseconds before the subtraction: 9,999 ticks count as 0 ms
// and leave 5.0 s, while 5001 ms leave (5000 - 5001) / 1000 = -0.001 s.
TEST(ChestArithmetic, TheTimeLeftComesFromWholeMillisecondsOfUnsignedTicks) {
    const uint64_t last = 638'000'000'000'000'000ull;
    struct Case {
        const char* name;
        uint64_t now;
        float left;
    } cases[] = {{"just opened", last, 5.0f},
                 {"a second later", last + kTicksPerSecond, 4.0f},
                 {"part of a millisecond does not count", last + kTicksPerMs - 1, 5.0f},
                 {"exactly the wait", last + 5000 * kTicksPerMs, 0.0f},
                 {"a millisecond past", last + 5001 * kTicksPerMs, -0.001f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Chest::LeftSeconds(c.now, last, 5000.0f), c.left);
    }
    // A clock set back (or a saved moment from the future) wraps to a huge elapsed time.
    EXPECT_LT(Chest::LeftSeconds(last - 1, last, 5000.0f), -1e9f);
    // One second back wraps to about 1.8e19 ticks, or 1.8e12 s, so even a four-hour wait is far
    // exceeded and the result is hugely negative.
    EXPECT_LT(Chest::LeftSeconds(last - kTicksPerSecond, last, 4.0f * 3600 * 1000), -1e9f);
}

TEST(ChestArithmetic, TheCountdownShowsWholeSecondsRoundedUp) {
    struct Case {
        float left;
        const char* shown;
    } cases[] = {
        {14400.0f, "4h 00m 00s"},     {14399.999f, "4h 00m 00s"}, {14399.0f, "3h 59m 59s"},
        {3600.5f, "1h 00m 01s"},      {3599.6f, "1h 00m 00s"},    {3599.0f, "0h 59m 59s"},
        {60.0f, "0h 01m 00s"},        {59.5f, "0h 01m 00s"},      {59.0f, "0h 00m 59s"},
        {125.4f, "0h 02m 06s"},       {7325.0f, "2h 02m 05s"},    {90000.0f, "25h 00m 00s"},
        {1.0f, "0h 00m 01s"},         {0.4f, "0h 00m 01s"},       {0.001f, "0h 00m 01s"},
        {0.0f, "0h 00m 00s"},         {-0.001f, "0h 00m 00s"},    {-5000.0f, "0h 00m 00s"},
        {std::nanf(""), "0h 00m 00s"}};
    for (const Case& c : cases) EXPECT_EQ(Chest::Countdown(c.left), c.shown) << c.left;
}

// Over a four-hour wait, millisecond by millisecond near the ends and the minute and hour
// boundaries: what shows is never below the time left nor a second or more above it, never
// reads 60 seconds or minutes, and is zero only once no time is left.
TEST(ChestArithmetic, TheCountdownFollowsTheTicksOfAFourHourWait) {
    const uint64_t last = 638'000'000'000'000'000ull;
    const int64_t waitMs = 4 * 3600 * 1000;
    std::vector<int64_t> elapsed;
    for (int64_t ms = 0; ms <= waitMs; ms += 997) elapsed.push_back(ms);
    for (int64_t edge : {int64_t(0), waitMs - 60'000, waitMs - 3'600'000, waitMs - 1000, waitMs})
        for (int64_t d = -1500; d <= 1500; ++d)
            if (edge + d >= 0 && edge + d <= waitMs) elapsed.push_back(edge + d);
    for (int64_t ms : elapsed) {
        const float left =
            Chest::LeftSeconds(last + uint64_t(ms) * kTicksPerMs, last, float(waitMs));
        const std::string shown = Chest::Countdown(left);
        long long h = -1, m = -1, s = -1;
        ASSERT_EQ(std::sscanf(shown.c_str(), "%lldh %lldm %llds", &h, &m, &s), 3) << shown;
        ASSERT_LT(m, 60) << shown;
        ASSERT_LT(s, 60) << shown;
        const int64_t shownMs = ((h * 60 + m) * 60 + s) * 1000;
        const int64_t leftMs = waitMs - ms;
        ASSERT_GE(shownMs, leftMs) << ms << " ms in: " << shown;
        ASSERT_LT(shownMs - leftMs, 1000) << ms << " ms in: " << shown;
    }
}

// The largest unsigned 64-bit value is accepted and the next number up is refused rather than
// wrapped. Zero is a valid count, distinct from the empty result.
TEST(ChestArithmetic, OnlyPlainDecimalDigitsThatFitAreATickCount) {
    EXPECT_EQ(Chest::ParseTicks("0"), 0u);
    EXPECT_EQ(Chest::ParseTicks("638000000000000000"), 638000000000000000ull);
    EXPECT_EQ(Chest::ParseTicks("18446744073709551615"), UINT64_MAX);
    for (const char* bad : {"", "-5", "+5", " 12", "12 ", "12x", "1.5", "abc",
                            "18446744073709551616", "99999999999999999999999"})
        EXPECT_EQ(Chest::ParseTicks(bad), std::nullopt) << bad;
}

TEST_F(ChestTest, AFreshInstallIsReadyWithRaysAndNoCountdown) {
    OpenWithShortWait();
    Step();
    EXPECT_TRUE(Ready());
    EXPECT_EQ(Timer(), "");
    EXPECT_TRUE(chest().sunShine->activeSelf());
    const Quaternion before = chest().sunShine->localRotation();
    Step();
    // Multiplying by the inverse of the earlier rotation leaves just one frame's turn, at 70
    // degrees per second. The angle has no sign, so the direction is not checked.
    const float turned =
        glm::degrees(glm::angle(chest().sunShine->localRotation() * glm::inverse(before)));
    EXPECT_NEAR(turned, 70.0f * float(kDt), 1e-3f);
}

TEST_F(ChestTest, ATapPaysOnceSavesTheMomentAndStartsTheWait) {
    store().SetInt("numberOfCoins", 55);
    OpenWithShortWait();
    ASSERT_TRUE(Tap("Chest"));
    EXPECT_EQ(Coins(), 255);
    EXPECT_EQ(store().GetString("LastChestOpen"), std::to_string(now));
    EXPECT_FALSE(Ready());
    // More taps, and clicks in the same frame, pay nothing more.
    const uint64_t opened = now;
    // Moves the wall clock on, still inside the five-second wait, so a second payout would also
    // save a different moment and show up in the check on LastChestOpen.
    now += kTicksPerSecond;
    chest().chestButton->Click();
    chest().chestButton->Click();
    for (int i = 0; i < 3; ++i) Tap("Chest");
    EXPECT_EQ(Coins(), 255);
    EXPECT_EQ(store().GetString("LastChestOpen"), std::to_string(opened));
    EXPECT_EQ(Label("Coins"), "255");
}

TEST_F(ChestTest, TheWaitCountsDownAndEndsOnlyBelowZero) {
    OpenWithShortWait();
    ASSERT_TRUE(Tap("Chest"));
    const uint64_t opened = now;
    Run(2.0);  // the opening is over
    now = opened + 2000 * kTicksPerMs;
    Step();
    EXPECT_EQ(Timer(), "0h 00m 03s");
    EXPECT_FALSE(chest().sunShine->activeSelf());
    now = opened + 4999 * kTicksPerMs;  // the last millisecond still counts as a second
    Step();
    EXPECT_FALSE(Ready());
    EXPECT_EQ(Timer(), "0h 00m 01s");
    now = opened + 5000 * kTicksPerMs;  // exactly no time left: still waiting
    Step();
    EXPECT_FALSE(Ready());
    EXPECT_EQ(Timer(), "0h 00m 00s");
    now += kTicksPerMs;
    Step();
    EXPECT_TRUE(Ready());
    EXPECT_EQ(Timer(), "");
    EXPECT_FALSE(chest().sunShine->activeSelf());  // the rays come back a frame later
    Step();
    EXPECT_TRUE(chest().sunShine->activeSelf());
}

TEST_F(ChestTest, TheSavedMomentDecidesOnTheNextLaunch) {
    struct Case {
        const char* name;
        int64_t savedAgoMs;  // negative: a saved moment in the future
        bool ready;
        const char* timer;
    } cases[] = {{"mid-wait", 1000, false, "0h 00m 04s"},
                 {"exactly the wait", 5000, false, "0h 00m 00s"},
                 {"past the wait", 5001, true, ""},
                 {"from the future (a clock set back)", -60000, true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative age works through unsigned wraparound: -60000 ms becomes now plus 600,000,000
        // ticks, a moment one minute ahead. The chest's own subtraction then wraps to a huge
        // elapsed time, so it is ready.
        store().SetString("LastChestOpen",
                          std::to_string(now - static_cast<uint64_t>(c.savedAgoMs) * kTicksPerMs));
        OpenWithShortWait();
        EXPECT_EQ(Ready(), c.ready);
        EXPECT_EQ(Timer(), c.timer);
    }
}

TEST_F(ChestTest, ASavedMomentThatIsNoNumberCountsAsNeverOpened) {
    for (const char* bad : {"", "soon", "-12", "99999999999999999999999", "12 34"}) {
        SCOPED_TRACE(bad);
        // Clears the coins and the moment saved by the previous round; otherwise the total would
        // grow by 200 each time and miss the expected 200.
        store().DeleteAll();
        store().SetString("LastChestOpen", bad);
        OpenWithShortWait();
        EXPECT_TRUE(Ready());
        EXPECT_EQ(Timer(), "");
        ASSERT_TRUE(Tap("Chest"));
        EXPECT_EQ(Coins(), 200);
        EXPECT_EQ(store().GetString("LastChestOpen"), std::to_string(now));
    }
    // A number saved as an int instead of a text is no tick count either.
    store().DeleteAll();
    store().SetInt("LastChestOpen", 5);
    OpenWithShortWait();
    EXPECT_TRUE(Ready());
}

// The opening: each step lands in the first frame at or past its wait, measured from the
// frame the step before it landed in.
TEST_F(ChestTest, TheOpeningFollowsItsScheduleFrameByFrame) {
    OpenWithShortWait();
    ASSERT_TRUE(Tap("Chest"));
    const double tapped = clock();
    EXPECT_EQ(TimerAlpha(), 0.0f);
    EXPECT_FALSE(OpenSprite());
    const Vector3 rest(1.0f);

    // Each check is evaluated afresh after a frame and must stay false until its own deadline. For
    // the second squash this also means that the chest keeps its rest scale for the whole wait
    // before it.
    struct Step_ {
        const char* what;
        double wait;
        std::function<bool()> done;
    } steps[] = {
        {"lid open, prize up", 0.2, [&] { return OpenSprite() && PrizeShowing(); }},
        {"prize gone", 0.9, [&] { return !PrizeShowing(); }},
        {"second squash", 0.6, [&] { return chest().gameObject().localScale() != rest; }},
        {"closed, countdown shown", 0.2, [&] { return !OpenSprite() && TimerAlpha() == 1.0f; }}};
    double from = tapped;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Stops one frame short of the deadline, so the Step after the loop is the first to reach
        // it. The 1e-9 keeps a clock sum that falls a hair under the deadline from costing an
        // extra frame.
        while (clock() + kDt < from + s.wait - 1e-9) {
            Step();
            ASSERT_FALSE(s.done()) << "at " << clock() - from;
            EXPECT_EQ(TimerAlpha(), 0.0f);
        }
        Step();
        ASSERT_TRUE(s.done()) << "at " << clock() - from;
        from = clock();
    }
    // The waits add up to 0.2 + 0.9 + 0.6 + 0.2 = 1.9 s. Each step can land up to a frame late and
    // the next wait counts from there, so the lateness of four steps can add up.
    EXPECT_NEAR(from - tapped, 1.9, 4 * kDt);
    Run(0.5);
    EXPECT_EQ(chest().gameObject().localScale(), rest);
}

TEST_F(ChestTest, AnOpeningCutShortByHidingTheMenuShowsClosedWhenItComesBack) {
    OpenWithShortWait();
    ASSERT_TRUE(Tap("Chest"));
    // Half a second falls after the lid opens at 0.2 s and before the prize goes at about 1.1 s,
    // so the opening is cut with both showing.
    Run(0.5);
    ASSERT_TRUE(OpenSprite());
    ASSERT_TRUE(PrizeShowing());
    ASSERT_TRUE(Tap("Store"));  // the shop hides the menu, and the chest with it
    // Longer than the 1.4 s the opening had left, so the state checked next is not that of a
    // sequence still on its way.
    Run(3.0);
    ASSERT_TRUE(Tap("ShopClose"));
    EXPECT_FALSE(OpenSprite());
    EXPECT_FALSE(PrizeShowing());
    EXPECT_EQ(TimerAlpha(), 1.0f);
    EXPECT_EQ(chest().gameObject().localScale(), Vector3(1.0f));
    // The prize was paid at the tap, so cutting the opening short neither loses it nor pays it
    // again.
    EXPECT_EQ(Coins(), 200);
}

}  // namespace
