#include "bot/app_bot.h"

#include <cstdio>
#include <cstdlib>

#include "bot/autoplay.h"
#include "platform/ads.h"
#include "platform/runtime.h"
#include "platform/ui.h"
#include "run/GhostRunner.h"
#include "run/PlayerMovement.h"

namespace {

PlayerMovement* FindRunner(rt::Scene& scene) {
    rt::GameObject* p = scene.Find(names::kPlayer);
    return p ? p->GetComponent<PlayerMovement>() : nullptr;
}

// The first active object with this name in the subtree under `root` (root excluded).
rt::GameObject* FindActiveIn(const rt::GameObject& root, const std::string& name) {
    // Searches depth first and skips an inactive child with its whole subtree, since nothing below
    // it can be showing.
    for (const auto& ch : root.children()) {
        if (!ch->activeInHierarchy()) continue;
        if (ch->name() == name) return ch.get();
        if (rt::GameObject* o = FindActiveIn(*ch, name)) return o;
    }
    return nullptr;
}

// True when the named control is showing (under `within`, or anywhere) and can be pressed.
bool Interactable(rt::Scene& scene, const rt::GameObject* within, const char* name) {
    rt::GameObject* o = within ? FindActiveIn(*within, name) : scene.Find(name);
    auto* s = o ? o->GetComponent<rt::Selectable>() : nullptr;
    return s != nullptr && s->interactable();
}

// The number a label under `o` shows (a price, a balance); -1 when none does.
long ShownNumber(const rt::GameObject* o) {
    if (o == nullptr) return -1;
    // The whole text has to be a number: "120" gives 120, while "120 coins" stops strtol at the
    // space and the search goes on to the children. Empty text is ruled out first, as it would
    // read as 0.
    if (auto* t = o->GetComponent<rt::Text>(); t && !t->text().empty()) {
        char* end = nullptr;
        const long v = std::strtol(t->text().c_str(), &end, 10);
        if (*end == '\0') return v;
    }
    for (const auto& ch : o->children())
        if (long v = ShownNumber(ch.get()); v >= 0) return v;
    return -1;
}

bool IsWithin(const rt::GameObject* o, const rt::GameObject& root) {
    for (; o != nullptr; o = o->parent())
        if (o == &root) return true;
    return false;
}

// Real seconds between two moves of the focus.
constexpr double kFocusStep = 0.1;

// Seconds more each daily try is steered than the one before.
constexpr double kDailyTryLonger = 4.0;

// Pixels a control may stick out of the screen by rounding alone.
constexpr float kSlack = 0.5f;

bool OnScreen(const rt::Rect& r, Vector2 screen) {
    return r.x >= -kSlack && r.y >= -kSlack && r.xMax() <= screen.x + kSlack &&
           r.yMax() <= screen.y + kSlack;
}

std::string ScreenName(const rt::Runtime& runtime) {
    return std::to_string(runtime.screen.width) + "x" + std::to_string(runtime.screen.height);
}

}  // namespace

AppBot::AppBot(uint64_t seed) : rng_(seed ^ 0xa5b0b07ull) {}
// Defined here because the header only declares AutoplayBot, and unique_ptr needs the complete
// type to delete it.
AppBot::~AppBot() = default;

int AppBot::runsEnded() const {
    int n = 0;
    for (const RunRecord& r : runs_) n += r.ended ? 1 : 0;
    return n;
}

uint64_t AppBot::Draw() {
    // splitmix64: the bot's own stream, so its choices never move the game's random draws.
    uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

void AppBot::Say(const std::string& line) {
    if (note) note(line);
}

void AppBot::EnterScene(rt::Runtime& runtime) {
    sceneSerial_ = runtime.scenesInstalled();
    rt::Scene& scene = runtime.scene();
    scenes_.push_back(scene.name());
    Say("scene " + scene.name());
    sceneStart_ = runtime.time.time();
    runner_.reset();
    inRun_ = false;
    panelShown_ = -1.0;
    chestTried_ = false;
    shopping_ = Shopping::Not;
    target_.clear();
    blockedSince_ = -1.0;
    if (FindRunner(scene) != nullptr) {
        inRun_ = true;
        runs_.push_back({scene.name(), 0, 0, 0.0, false, inDaily_, false});
        if (inDaily_) ++dailyPlayed_;
        runner_ = std::make_unique<AutoplayBot>();
        runner_->output = input == Input::Keys  ? AutoplayBot::Output::Keys
                          : input == Input::Pad ? AutoplayBot::Output::Pad
                                                : AutoplayBot::Output::Finger;
    }
}

void AppBot::WatchRun(rt::Runtime& runtime) {
    PlayerMovement* p = FindRunner(runtime.scene());
    if (!inRun_ || p == nullptr || runs_.empty()) return;
    RunRecord& r = runs_.back();
    r.score = p->numberOfPlayScore;
    r.coins = p->numberOfCoins;
    r.seconds = runtime.time.time() - sceneStart_;
    if (const rt::GameObject* g = runtime.scene().Find("Ghost"))
        if (const auto* ghost = g->GetComponent<GhostRunner>(); ghost && ghost->Racing())
            r.ghost = true;
    if (!p->isSmash) return;
    r.ended = true;
    inRun_ = false;
    char line[192];
    std::snprintf(line, sizeof line, "run %zu in %s%s: score %d, coins %d, %.1f s", runs_.size(),
                  r.scene.c_str(), r.daily ? (r.ghost ? " (daily, with a ghost)" : " (daily)") : "",
                  r.score, r.coins, r.seconds);
    Say(line);
}

rt::InputFrame AppBot::Tap(Vector2 at) {
    rt::InputFrame f;
    f.mouseDown = f.mouseHeld = true;
    f.mousePosition = at;
    pointer_ = at;
    pressHeld_ = true;
    sinceTap_ = 0.0;
    return f;
}

rt::InputFrame AppBot::Lift() {
    rt::InputFrame f;
    f.mouseUp = true;
    f.mousePosition = pointer_;
    pressHeld_ = false;
    return f;
}

bool AppBot::TryTap(rt::Runtime& runtime, const char* name, rt::GameObject* within) {
    rt::Scene& scene = runtime.scene();
    rt::GameObject* control = within ? FindActiveIn(*within, name) : scene.Find(name);
    if (control == nullptr) return false;
    if (target_ != name) {
        target_ = name;
        seen_ = 0.0;
        blockedSince_ = -1.0;
        focusMoves_ = 0;
    }
    if (seen_ < dwell || sinceTap_ < dwell) return true;
    auto* ui = scene.findSystem<rt::UiSystem>();
    rt::Rect rect;
    if (ui == nullptr || !ui->ScreenRect(*control, rect)) return true;
    auto* selectable = control->GetComponent<rt::Selectable>();
    if (selectable != nullptr && !selectable->interactable()) return true;
    // Only a tap a player could give: the whole control on the screen, and nothing drawn
    // over its middle.
    if (!OnScreen(rect, ui->screenSize())) {
        char where[96];
        std::snprintf(where, sizeof where, " (its rect %.0f,%.0f %.0fx%.0f)", rect.x, rect.y,
                      rect.width, rect.height);
        Blocked(runtime, "is off the " + ScreenName(runtime) + " screen" + where);
        return true;
    }
    const Vector2 at = rect.center();
    const rt::GameObject* top = ui->HitTest(at);
    if (!IsWithin(top, *control)) {
        Blocked(runtime, (top ? "is covered by \"" + top->name() + "\"" : "takes no tap") +
                             " on the " + ScreenName(runtime) + " screen");
        return true;
    }
    if (input != Input::Pointer) {
        Reach(runtime, *ui, *control, name);
        return true;
    }
    blockedSince_ = -1.0;
    pending_ = Tap(at);
    tapped_ = true;
    Say(std::string("tap ") + name);
    return true;
}

void AppBot::Reach(rt::Runtime& runtime, rt::UiSystem& ui, rt::GameObject& control,
                   const char* name) {
    auto* selectable = control.GetComponent<rt::Selectable>();
    const bool keys = input == Input::Keys;
    if (ui.focusShown() && ui.focused() == selectable) {
        blockedSince_ = -1.0;
        focusMoves_ = 0;
        if (keys) {
            pending_.keysDown = pending_.keysHeld = rt::KeyBit(rt::Key::Enter);
        } else {
            pending_.padDown = pending_.padHeld = rt::PadBit(rt::Pad::A);
        }
        sinceTap_ = 0.0;
        tapped_ = true;
        Say(std::string(keys ? "enter " : "press A on ") + name);
        return;
    }
    // One move of the focus a few frames apart, as a player steps through the controls.
    if (sinceMove_ < kFocusStep) return;
    sinceMove_ = 0.0;
    // Past every control twice over and still not there: no key or pad reaches it.
    if (++focusMoves_ > 2 * ui.FocusOrder().size() + 2) {
        Blocked(runtime, "is never reached by the focus on the " + ScreenName(runtime) + " screen");
        return;
    }
    if (keys)
        pending_.keysDown = pending_.keysHeld = rt::KeyBit(rt::Key::Tab);
    else
        pending_.padDown = pending_.padHeld = rt::PadBit(rt::Pad::Down);
}

void AppBot::Blocked(rt::Runtime& runtime, const std::string& why) {
    const double now = runtime.time.realtime();
    const uint64_t frame = runtime.time.frameCount();
    // Only a wait seen frame after frame counts: a control seen blocked once before is new.
    if (blockedSince_ < 0.0 || frame != blockedFrame_ + 1) blockedSince_ = now;
    blockedFrame_ = frame;
    if (now - blockedSince_ + 1e-9 < patience) return;
    Fail("bot: \"" + target_ + "\" in " + runtime.scene().name() + " " + why);
}

void AppBot::Fail(const std::string& line) {
    if (!fault_.empty()) return;
    fault_ = line;
    if (onFault) {
        onFault(line);
        return;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "coopdash: %s\n", line.c_str());
    std::fflush(stderr);
    // At once: the frame is half done, and workers may still be running.
    std::_Exit(1);
}

rt::InputFrame AppBot::Next(rt::Runtime& runtime) {
    if (!fault_.empty()) return {};
    if (runtime.scenesInstalled() != sceneSerial_ || scenes_.empty()) EnterScene(runtime);
    const double dt = runtime.time.unscaledDeltaTime();
    seen_ += dt;
    sinceTap_ += dt;
    sinceMove_ += dt;
    WatchRun(runtime);
    rt::Scene& scene = runtime.scene();

    if (inRun_ && runner_) {
        rt::GameObject* pause = scene.Find("PausePanel");
        // Each daily try steers a little longer than the one before: a new best each time.
        const double letGo =
            letGoAfter + (runs_.back().daily ? kDailyTryLonger * (dailyPlayed_ - 1) : 0.0);
        const bool steering =
            pause == nullptr && (letGoAfter <= 0.0 || runtime.time.time() - sceneStart_ < letGo);
        if (steering) {
            rt::InputFrame f = runner_->Next(runtime);
            pressHeld_ = f.mouseHeld;
            pointer_ = f.mousePosition;
            return f;
        }
    }
    if (pressHeld_) return Lift();

    pending_ = rt::InputFrame{};
    tapped_ = false;
    // A tap that started a load has done its work: nothing more until the next scene is in.
    if (const auto& load = runtime.scenes.pending(); load && !load->isDone()) return pending_;
    // A full-screen advertisement covers everything: its close control comes first.
    if (TryTap(runtime, "AdClose")) return pending_;
    // Until its close shows, the advertisement hides everything under it.
    if (auto* ads = runtime.service<rt::AdService>(); ads && ads->showingFullScreen())
        return pending_;
    if (rt::GameObject* rate = scene.Find("RatePanel")) {
        TryTap(runtime, "RateClose", rate);
    } else if (rt::GameObject* consent = scene.Find("ConditionsPanel")) {
        TryTap(runtime, "Accept", consent);
    } else if (rt::GameObject* pause = scene.Find("PausePanel")) {
        TryTap(runtime, "Resume", pause);
    } else if (rt::GameObject* results = scene.Find("LosePanel")) {
        if (panelShown_ < 0.0) {
            panelShown_ = 0.0;
            const uint64_t r = Draw();
            choice_ = (r & 1u) ? "Restart" : "Menu";
            // Daily tries go on until there are enough of them, then back to the menu.
            if (inDaily_) choice_ = dailyPlayed_ < dailyTries ? "Restart" : "Menu";
            wantsReward_ = (r >> 1) % 3 == 0;  // one panel in three, when a video is ready
        }
        panelShown_ += dt;
        if (panelShown_ < resultsDwell) return pending_;
        if (wantsReward_ && Interactable(scene, results, "Rewarded")) {
            TryTap(runtime, "Rewarded", results);
            if (tapped_) wantsReward_ = false;
        } else {
            TryTap(runtime, choice_.c_str(), results);
            if (tapped_ && choice_ == "Menu") inDaily_ = false;
        }
    } else if (!inRun_ && !TryTap(runtime, "Skip")) {
        if (!VisitMenu(runtime) && !VisitDaily(runtime)) TryTap(runtime, "GO");
    }
    return pending_;
}

bool AppBot::VisitMenu(rt::Runtime& runtime) {
    if (!shopAndChest) return false;
    rt::Scene& scene = runtime.scene();
    // A ready chest is opened once a visit.
    if (!chestTried_ && Interactable(scene, nullptr, "Chest")) {
        TryTap(runtime, "Chest");
        if (tapped_) chestTried_ = true;
        return true;
    }
    rt::GameObject* shop = scene.Find("Shop");
    switch (shopping_) {
        case Shopping::Not:
            if (!Interactable(scene, nullptr, "Store")) return false;
            TryTap(runtime, "Store");
            if (tapped_) shopping_ = Shopping::Browsing;
            return true;
        case Shopping::Browsing: {
            if (shop == nullptr) {  // the panel opens on the next frame, or not at all
                if (sinceTap_ > 2.0) shopping_ = Shopping::Done;
                return shopping_ != Shopping::Done;
            }
            const long coins = ShownNumber(FindActiveIn(*shop, "ShopCoins"));
            // The dearest item the balance on screen pays for.
            for (int n = 10; n >= 2; --n) {
                const std::string num = std::to_string(n);
                const long price = ShownNumber(FindActiveIn(*shop, "Price" + num));
                if (price < 0 || coins < price || !Interactable(scene, shop, ("Buy" + num).c_str()))
                    continue;
                TryTap(runtime, ("Buy" + num).c_str(), shop);
                if (tapped_) shopping_ = Shopping::Leaving;
                return true;
            }
            shopping_ = Shopping::Leaving;
            return true;
        }
        case Shopping::Leaving:
            if (shop == nullptr) {
                shopping_ = Shopping::Done;
                return false;
            }
            TryTap(runtime, "ShopClose", shop);
            if (tapped_) shopping_ = Shopping::Done;
            return true;
        case Shopping::Done:
            return false;
    }
    return false;
}

bool AppBot::VisitDaily(rt::Runtime& runtime) {
    if (dailyTries <= 0 || dailyPlayed_ >= dailyTries) return false;
    rt::Scene& scene = runtime.scene();
    if (!recordsSeen_) {
        if (rt::GameObject* panel = scene.Find("BestRuns"); panel && panel->activeInHierarchy()) {
            TryTap(runtime, "BestRunsClose", panel);
            if (tapped_) recordsSeen_ = true;
            return true;
        }
        if (Interactable(scene, nullptr, "Records")) {
            TryTap(runtime, "Records");
            return true;
        }
        return false;
    }
    if (!Interactable(scene, nullptr, "Daily")) return false;
    TryTap(runtime, "Daily");
    if (tapped_) inDaily_ = true;
    return true;
}
