// Games sharing one store file: purchases and the chest against another game's saves, taps
// and a kill in the middle of a tap.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "../store/store_test_util.h"
#include "../support/runtime_support.h"
#include "menu/Chest.h"
#include "menu/clothes_items.h"
#include "platform/audio.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "procedural/sounds.h"
#include "scenes/menu_scenes.h"
#include "scenes/scenes.h"
#include "startup/settings.h"

namespace {

using store_test::QueryText;
using store_test::ScratchDir;

constexpr uint64_t kTicksPerSecond = 10'000'000;

// One game: its own runtime on the store file, in the main menu, its wall clock at `now`.
class Game {
public:
    explicit Game(const std::string& path) : runtime_(Options(path)) {
        auto& mixer =
            runtime_.SetService(std::make_unique<rt::AudioMixer>(rt::AudioMixer::Mode::Offline));
        scenes::SetUpGameMixer(mixer);
        startup::UseSettings(runtime_, startup::Settings{});
        runtime_.services.clock = [this] { return now; };
        runtime_.scenes.Register(scenes::kMainMenu,
                                 [this](rt::Scene& s, const std::function<void(float)>& p) {
                                     scenes::MainMenuOptions o;
                                     o.visuals = false;
                                     menu = scenes::BuildMainMenuScene(s, o, p);
                                 });
        runtime_.scenes.LoadNow(scenes::kMainMenu);
        Step();
    }

    void Step(rt::InputFrame f = {}) { runtime_.Frame(kDt, f); }
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += kDt) Step();
    }
    // Presses and releases on the control's centre within one frame, then lets a frame pass.
    bool Tap(const std::string& name) {
        rt::GameObject* o = runtime_.scene().Find(name);
        rt::Rect r;
        if (o == nullptr || !runtime_.scene().system<rt::UiSystem>().ScreenRect(*o, r)) {
            ADD_FAILURE() << name << " is not on screen";
            return false;
        }
        rt::InputFrame f;
        f.mouseDown = f.mouseUp = true;
        f.mousePosition = r.center();
        Step(f);
        Step();
        return true;
    }
    bool Showing(const std::string& name) { return runtime_.scene().Find(name) != nullptr; }
    std::string Label(const std::string& name) {
        rt::GameObject* o = runtime_.scene().Find(name);
        return o ? o->GetComponent<rt::Text>()->text() : "<hidden>";
    }
    Chest& chest() { return *menu.chest; }
    rt::Store& store() { return runtime_.store(); }

    uint64_t now = 638'000'000'000'000'000ull;
    scenes::MainMenuRefs menu;

private:
    static rt::RuntimeOptions Options(const std::string& path) {
        rt::RuntimeOptions o = testsupport::RunOptions(7);
        o.inMemoryStore = false;
        o.storePath = path;
        return o;
    }
    static constexpr double kDt = 1.0 / 64.0;
    rt::Runtime runtime_;
};

const clothes::Item& Glasses() {
    return clothes::GetCatalog().items[1];
}

std::string Stored(const std::string& path, const std::string& key) {
    return QueryText(path, "SELECT value FROM kv WHERE key = '" + key + "'");
}

// The statement that writes `key`, as the store's connection runs it.
std::string WriteOf(const std::string& key) {
    return "VALUES('" + key + "'";
}

// Calls `hook` whenever the first connection opened after Arm starts a statement whose text
// (with its values) holds `fragment`: just before it runs, whatever the connection holds.
class StatementWatch {
public:
    StatementWatch() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Install)); }
    ~StatementWatch() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Install));
        armed_ = nullptr;
    }
    void Arm(const std::string& fragment, std::function<void()> hook) {
        needle_ = fragment;
        hook_ = std::move(hook);
        armed_ = this;
    }
    int fired = 0;

private:
    static int Install(sqlite3* db, char**, const sqlite3_api_routines*) {
        if (StatementWatch* w = armed_) {
            armed_ = nullptr;
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Trace, w);
        }
        return SQLITE_OK;
    }
    static int Trace(unsigned, void* self, void* statement, void*) {
        auto* w = static_cast<StatementWatch*>(self);
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        const bool hit = sql != nullptr && std::strstr(sql, w->needle_.c_str()) != nullptr;
        sqlite3_free(sql);
        if (hit) {
            ++w->fired;
            w->hook_();
        }
        return 0;
    }
    static inline StatementWatch* armed_ = nullptr;
    std::string needle_;
    std::function<void()> hook_;
};

TEST(SharedStore, AnItemBoughtInOneGameIsNotSoldAgainByAnother) {
    ScratchDir dir;
    const std::string path = dir / "progress.db";
    rt::Store::Open(path)->SetInt("numberOfCoins", 500);
    Game a(path), b(path);
    ASSERT_TRUE(a.Tap("Store"));
    ASSERT_TRUE(b.Tap("Store"));
    ASSERT_TRUE(a.Tap("Buy2"));
    EXPECT_TRUE(a.Showing("Select2"));
    ASSERT_TRUE(b.Showing("Buy2")) << "the second shop was drawn before the purchase";
    ASSERT_TRUE(b.Tap("Buy2"));
    EXPECT_EQ(a.store().GetInt("numberOfCoins"), 500 - Glasses().price) << "charged once";
    EXPECT_EQ(Stored(path, Glasses().productKey), "1");
    EXPECT_TRUE(b.Showing("Select2")) << "the second shop shows it owned";
    EXPECT_FALSE(b.Showing("Buy2"));
    EXPECT_FALSE(b.Showing("Price2"));
}

// Another game saves a run's coins at the moment the purchase writes the balance: it waits
// for the purchase or lands before it, and is never written over.
TEST(SharedStore, APurchaseKeepsTheCoinsAnotherGameSavesMeanwhile) {
    ScratchDir dir;
    const std::string path = dir / "progress.db";
    auto other = rt::Store::Open(path);
    other->SetInt("numberOfCoins", 500);
    StatementWatch watch;
    std::future<int32_t> saved;
    watch.Arm(WriteOf("numberOfCoins"), [&] {
        if (saved.valid()) return;
        saved = std::async(std::launch::async, [&] { return other->AddInt("numberOfCoins", 30); });
        saved.wait_for(std::chrono::milliseconds(300));  // done, or waiting for the purchase
    });
    Game a(path);
    ASSERT_TRUE(a.Tap("Store"));
    ASSERT_TRUE(a.Tap("Buy2"));
    ASSERT_EQ(watch.fired, 1) << "the purchase wrote the balance";
    ASSERT_TRUE(saved.valid());
    saved.get();
    EXPECT_FALSE(other->inMemory()) << "the other game waited, it did not give up the file";
    EXPECT_EQ(Stored(path, "numberOfCoins"), std::to_string(500 - Glasses().price + 30));
    EXPECT_EQ(Stored(path, Glasses().productKey), "1");
    a.Run(0.1);
    EXPECT_TRUE(a.Showing("Select2"));
}

// The game is killed as a tap writes `key`: the store keeps all of the tap or none of it.
struct Kill {
    const char* name;
    const char* key;  // the write the kill comes at
    void (*tap)(Game& game);
};

const Kill kKills[] = {
    {"PurchaseAtTheItem", "Glasses_Bought",
     [](Game& g) {
         g.Tap("Store");
         g.Tap("Buy2");
     }},
    {"PurchaseAtTheBalance", "numberOfCoins",
     [](Game& g) {
         g.Tap("Store");
         g.Tap("Buy2");
     }},
    {"ChestAtThePrize", "numberOfCoins", [](Game& g) { g.Tap("Chest"); }},
    {"ChestAtTheMoment", "LastChestOpen", [](Game& g) { g.Tap("Chest"); }},
};

class KilledInATap : public ::testing::TestWithParam<Kill> {};

TEST_P(KilledInATap, LeavesTheStoreAsItWas) {
    ScratchDir dir;
    const std::string path = dir / "progress.db";
    rt::Store::Open(path)->SetInt("numberOfCoins", 500);
    const std::string coins = Stored(path, "numberOfCoins");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        StatementWatch watch;
        watch.Arm(WriteOf(GetParam().key), [] { raise(SIGKILL); });
        Game game(path);
        GetParam().tap(game);
        _exit(watch.fired == 0 ? 3 : 4);
    }
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
        if (waited > 60'000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the game hung";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "killed at the write of " << GetParam().key << " (exit " << WEXITSTATUS(status) << ")";
    EXPECT_EQ(QueryText(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Stored(path, "numberOfCoins"), coins);
    EXPECT_EQ(Stored(path, Glasses().productKey), "");
    EXPECT_EQ(Stored(path, "LastChestOpen"), "");
}

INSTANTIATE_TEST_SUITE_P(SharedStore, KilledInATap, ::testing::ValuesIn(kKills),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharedStore, TwoChestsReadyInTwoGamesPayOnce) {
    ScratchDir dir;
    const std::string path = dir / "progress.db";
    rt::Store::Open(path)->SetInt("numberOfCoins", 55);
    Game a(path), b(path);
    b.now = a.now + kTicksPerSecond;
    ASSERT_TRUE(a.chest().chestButton->interactable());
    ASSERT_TRUE(b.chest().chestButton->interactable());
    ASSERT_TRUE(a.Tap("Chest"));
    ASSERT_TRUE(b.Tap("Chest"));
    EXPECT_EQ(Stored(path, "numberOfCoins"), "255") << "paid once";
    EXPECT_EQ(Stored(path, "LastChestOpen"), std::to_string(a.now)) << "the opening that paid";
    EXPECT_EQ(a.Label("Coins"), "255");
    EXPECT_EQ(b.Label("Coins"), "55") << "the game that was not paid shows no prize";
    // The second chest closes on the first one's wait, with no opening played.
    EXPECT_FALSE(b.chest().chestButton->interactable());
    EXPECT_FALSE(b.chest().prizeCoins->activeSelf());
    EXPECT_EQ(b.Label("ChestTimer"), "3h 59m 59s");
    b.Run(3.0);
    EXPECT_FALSE(b.chest().prizeCoins->activeSelf());
    EXPECT_EQ(Stored(path, "numberOfCoins"), "255");
    // Once that wait is over, the second game's chest pays.
    b.now = a.now + 4 * 3600 * kTicksPerSecond + kTicksPerSecond / 1000;
    b.Step();
    ASSERT_TRUE(b.Tap("Chest"));
    EXPECT_EQ(Stored(path, "numberOfCoins"), "455");
    EXPECT_EQ(Stored(path, "LastChestOpen"), std::to_string(b.now));
}

// Another game opens the chest while this game's tap waits for the store: the tap reads its
// clock after that opening, so the opening never looks saved in the future (no wait at all).
TEST(SharedStore, AChestTapThatWaitsForTheStoreSeesTheOpeningMadeMeanwhile) {
    ScratchDir dir;
    const std::string path = dir / "progress.db";
    rt::Store::Open(path)->SetInt("numberOfCoins", 55);
    Game a(path);
    StatementWatch watch;
    std::unique_ptr<Game> b;
    bool tapping = false, opened = false;
    watch.Arm("BEGIN IMMEDIATE", [&] {
        if (!tapping || opened) return;
        opened = true;
        a.now = b->now + kTicksPerSecond;
        a.Tap("Chest");
        b->now = a.now + kTicksPerSecond;
    });
    b = std::make_unique<Game>(path);
    ASSERT_TRUE(b->chest().chestButton->interactable());
    tapping = true;
    ASSERT_TRUE(b->Tap("Chest"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(Stored(path, "numberOfCoins"), "255") << "paid once";
    EXPECT_EQ(Stored(path, "LastChestOpen"), std::to_string(a.now));
    EXPECT_FALSE(b->chest().chestButton->interactable());
    EXPECT_EQ(b->Label("ChestTimer"), "3h 59m 59s");
}

}  // namespace
