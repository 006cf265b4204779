#pragma once
// The whole-app bot: plays the app as a player would, through the pointer only. In a game
// scene while the run is live the autoplay bot swipes; everywhere else it taps the controls
// it sees: the consent panel's accept, the intro's skip, the menu's start, a rating panel's
// and an advertisement's close, and on the results panel play again or menu, chosen at
// random from its own seed. It taps only what a player could: a control wholly on the screen
// that nothing else covers at its middle; one it wants that stays off the screen or covered
// fails the run.
//   AppBot bot(seed);
//   bot.note = [](const std::string& line) { std::puts(line.c_str()); };
//   rt::RunHeadless(runtime, &bot, options);
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/types.h"
#include "platform/driver.h"

class AutoplayBot;

namespace rt {
class GameObject;
class Scene;
class UiSystem;
}  // namespace rt

class AppBot : public rt::InputSource {
public:
    explicit AppBot(uint64_t seed = 1);
    ~AppBot() override;
    rt::InputFrame Next(rt::Runtime& runtime) override;

    struct RunRecord {
        std::string scene;
        int32_t score = 0;
        int32_t coins = 0;
        double seconds = 0.0;  // game time from the scene's first frame to the crash
        bool ended = false;    // false: still running when last seen
        bool daily = false;    // on the day's road
        bool ghost = false;    // a ghost of an earlier try ran beside it
    };

    // Seconds of game time into each run after which the bot stops steering, so the run
    // soon ends against an obstacle; 0: it steers as long as it can.
    double letGoAfter = 0.0;
    // Real seconds a control must be in view before it is tapped, and between two taps.
    double dwell = 0.4;
    // In the menu: open a ready chest and look into the shop once a visit.
    bool shopAndChest = true;
    // In the menu, once the chest and the shop are seen to: a look at the best runs, then this
    // many daily tries in a row (each played again from its results panel); 0: none.
    int dailyTries = 3;
    // Real seconds the results panel is shown before the bot chooses.
    double resultsDwell = 1.0;
    // How the bot plays: taps and drags, or the keys only, or a game controller only; with
    // keys or a pad it moves the focus to a control and presses it, never by coordinates.
    enum class Input { Pointer, Keys, Pad };
    Input input = Input::Pointer;
    // One line per scene entered, control tapped and run ended.
    std::function<void(const std::string&)> note;
    // Real seconds a wanted control may stay off the screen or covered (a panel still
    // sliding in, a dialog closing) before the run fails.
    double patience = 3.0;
    // Told the one line of a failed run; the bot then taps nothing more. Unset: the line
    // goes to stderr after "coopdash: " and the process ends with status 1.
    std::function<void(const std::string&)> onFault;

    // Why the run failed ("" while it has not).
    const std::string& fault() const { return fault_; }

    const std::vector<std::string>& scenesPassed() const { return scenes_; }
    // Runs in order; the last may still be running.
    const std::vector<RunRecord>& runs() const { return runs_; }
    int runsEnded() const;

private:
    void EnterScene(rt::Runtime& runtime);
    void WatchRun(rt::Runtime& runtime);
    // True when the control is in view: tapped now, or waited on.
    bool TryTap(rt::Runtime& runtime, const char* name, rt::GameObject* within = nullptr);
    // Waits on a control that cannot take the tap a player would give it (`why`), and fails
    // the run once it has waited longer than `patience`.
    void Blocked(rt::Runtime& runtime, const std::string& why);
    // With keys or a pad: presses the control once the focus is on it, else moves the focus.
    void Reach(rt::Runtime& runtime, rt::UiSystem& ui, rt::GameObject& control, const char* name);
    void Fail(const std::string& line);
    // In the menu: the chest, then the shop (buying what the balance on screen affords).
    bool VisitMenu(rt::Runtime& runtime);
    // In the menu: the best-runs panel opened and closed once, then the daily tries.
    bool VisitDaily(rt::Runtime& runtime);
    rt::InputFrame Tap(Vector2 at);
    rt::InputFrame Lift();
    uint64_t Draw();
    void Say(const std::string& line);

    uint64_t rng_;
    uint64_t sceneSerial_ = 0;
    double sceneStart_ = 0.0;     // game clock at the scene's first frame
    double seen_ = 0.0;           // real seconds since the current target came into view
    double blockedSince_ = -1.0;  // real clock when the target began to be untappable
    uint64_t blockedFrame_ = 0;   // the frame it was last seen so
    double sinceTap_ = 1e9;       // real seconds since the last tap
    double sinceMove_ = 1e9;      // real seconds since the last move of the focus
    double panelShown_ = -1.0;    // real seconds the results panel has been up (-1: not up)
    std::string target_;          // the control being waited on
    std::string choice_;          // on the results panel: "Restart" or "Menu"
    bool wantsReward_ = false;    // on the results panel: watch the rewarded video first
    bool chestTried_ = false;     // in the menu: the chest has been tapped this visit
    bool recordsSeen_ = false;    // the best-runs panel has been opened and closed
    bool inDaily_ = false;        // the runs are daily tries (DAILY RUN, then play again)
    int dailyPlayed_ = 0;         // daily tries begun
    enum class Shopping { Not, Browsing, Leaving, Done };
    Shopping shopping_ = Shopping::Not;  // in the menu: one look into the shop a visit
    rt::InputFrame pending_;             // this frame's tap, if any
    bool tapped_ = false;                // pending_ presses the wanted control
    size_t focusMoves_ = 0;              // focus moves toward the wanted control
    bool inRun_ = false;                 // this scene holds a run still being played
    bool pressHeld_ = false;             // the last frame left the pointer down
    Vector2 pointer_{0.0f};
    std::unique_ptr<AutoplayBot> runner_;
    std::vector<std::string> scenes_;
    std::vector<RunRecord> runs_;
    std::string fault_;
};
