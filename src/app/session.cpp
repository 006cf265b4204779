/*
 * Drives one game session: chooses where each frame's input comes from, starts the first scene,
 * decides when to stop and reports the result. Begin comes first and calls Open, which sets up a
 * replay, the bot or the window's device as the source and may wrap it in a recorder. Each frame,
 * Next pulls from that chain, and Done tests the limits; RunToTheEnd loops over the two, and
 * Finish then closes the recording. The session owns the outermost source and keeps plain pointers
 * to the bot, device and recorder within the chain.
 */
#include "app/session.h"

#include <cstdio>

#include "bot/app_bot.h"
#include "common/event_log.h"
#include "game_scene/DailyRun.h"
#include "platform/ads.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "scenes/scenes.h"

namespace app {

// The window's own input, as a source a recording can wrap.
class DeviceInput : public rt::InputSource {
public:
    // Next fills this before it pulls from the chain, so the recorder sees the current frame's
    // input.
    rt::InputFrame frame;
    rt::InputFrame Next(rt::Runtime&) override { return frame; }
};

namespace {

// Has no name for Mode::Window, so callers must rule that mode out first.
const char* ModeFlag(Mode mode) {
    return mode == Mode::Headless ? "--headless" : "--screenshot";
}

// The bot plays unless a replay gives the input.
bool BotPlays(const SessionOptions& o) {
    return o.bot && o.replay.empty();
}

}  // namespace

bool InstallAdService(rt::Runtime& runtime, const std::string& adSettings, bool autoClose) {
    rt::AdSettings settings;
    settings.autoClose = autoClose;
    std::string err;
    if (!rt::AdSettings::Parse(adSettings, settings, &err)) {
        std::fprintf(stderr, "coopdash: %s\n", err.c_str());
        return false;
    }
    runtime.SetService(std::make_unique<rt::AdService>(runtime, settings));
    return true;
}

bool HasLimit(const SessionOptions& o) {
    // With --runs 3 and a replay there is no bot to count runs, so this is false unless frames or
    // seconds are set.
    return o.frames != 0 || o.seconds > 0.0 || (o.runs > 0 && BotPlays(o));
}

std::vector<std::string> FlagNotes(const SessionOptions& o, Mode mode) {
    std::vector<std::string> notes;
    const bool botPlays = BotPlays(o);
    if (o.bot && !o.replay.empty()) notes.push_back("--bot is ignored: --replay gives the input");
    if (o.runs > 0 && !botPlays)
        notes.push_back("--runs counts the bot's runs: ignored without --bot");
    if (o.letGoAfter > 0 && !botPlays)
        notes.push_back("--bot-quits-after steers the bot: ignored without --bot");
    if (o.timings && mode != Mode::Window)
        notes.push_back(std::string("--timings measures a window's frames: ignored with ") +
                        ModeFlag(mode));
    return notes;
}

Session::Session(rt::Runtime& runtime, const SessionOptions& options, Mode mode)
    : runtime_(runtime), options_(options), mode_(mode) {}

// The event sink holds a pointer to the runtime, so it is removed here; the session must be
// destroyed before the runtime.
Session::~Session() {
    if (options_.events) events::SetSink({});
}

bool Session::Open(std::string* error) {
    std::unique_ptr<rt::InputSource> input;
    if (!options_.replay.empty()) {
        // A replay wins over the bot. bot_ then stays null, which also switches off the run limit
        // in Done and the bot's part of the summary.
        input = rt::LoadRecording(options_.replay, error);
        if (!input) return false;
    } else if (options_.bot) {
        auto bot = std::make_unique<AppBot>(options_.seed);
        bot->letGoAfter = options_.letGoAfter;
        bot->input = options_.botInput == "keys"  ? AppBot::Input::Keys
                     : options_.botInput == "pad" ? AppBot::Input::Pad
                                                  : AppBot::Input::Pointer;
        if (mode_ != Mode::Screenshot) {
            bot->note = [this](const std::string& line) {
                std::printf("%llu %.3f %s\n",
                            static_cast<unsigned long long>(runtime_.time.frameCount()),
                            runtime_.time.time(), line.c_str());
                // Flushed line by line, so that the notes show up at once even when stdout is a
                // pipe.
                std::fflush(stdout);
            };
        }
        // Taken before the move, which leaves `bot` empty. The pointer stays good for as long as
        // input_ holds the chain.
        bot_ = bot.get();
        input = std::move(bot);
    } else if (mode_ == Mode::Window && !options_.record.empty()) {
        // The device needs a source of its own only to be recorded. Without one input_ is null,
        // and Next returns the device's frame directly.
        auto own = std::make_unique<DeviceInput>();
        device_ = own.get();
        input = std::move(own);
    }
    if (!options_.record.empty()) {
        auto rec = std::make_unique<rt::RecordingInput>(std::move(input), options_.record);
        if (!rec->ok()) {
            std::string why;
            // Called here just to learn the reason for the error message.
            rec->Finish(&why);
            if (error) *error = "cannot write " + options_.record + " (" + why + ")";
            return false;
        }
        recorder_ = rec.get();
        input = std::move(rec);
    }
    input_ = std::move(input);
    if (options_.events) {
        rt::Runtime* rt = &runtime_;
        events::SetSink([rt](const std::string& e) {
            std::fprintf(stderr, "%llu %.3f %s\n",
                         static_cast<unsigned long long>(rt->time.frameCount()), rt->time.time(),
                         e.c_str());
        });
    }
    return true;
}

bool Session::Begin() {
    std::string error;
    if (!Open(&error)) {
        std::fprintf(stderr, "coopdash: %s\n", error.c_str());
        return false;
    }
    // Ads close by themselves only in a headless session that the bot does not play, which
    // includes a headless replay.
    if (!InstallAdService(runtime_, options_.ads, mode_ == Mode::Headless && !BotPlays(options_)))
        return false;
    // Set before the first scene is loaded, so that the scene starts at this size. Without --size
    // both are 0 and the runtime's own size stays.
    if (mode_ != Mode::Window && options_.width > 0 && options_.height > 0) {
        runtime_.screen.width = options_.width;
        runtime_.screen.height = options_.height;
    }
    if (options_.daily) runtime_.store().SetInt(daily::kDailyRunKey, 1);
    const std::string first = options_.firstScene.empty() ? scenes::kLoading : options_.firstScene;
    // A window builds its first scene while it opens (FinishPending installs it).
    if (mode_ == Mode::Window && runtime_.scenes.Has(first))
        runtime_.scenes.LoadSceneAsync(first);
    else
        runtime_.scenes.LoadNow(first);
    return true;
}

bool Session::Finish() {
    std::string why;
    // Without a recorder there is nothing to complete, and that counts as success.
    if (recorder_ == nullptr || recorder_->Finish(&why)) return true;
    std::fprintf(stderr, "coopdash: the recording %s is incomplete (%s)\n", options_.record.c_str(),
                 why.c_str());
    return false;
}

// Returns the number of frames run. Needs at least one limit that can be met, or the loop does not
// end.
uint64_t Session::RunToTheEnd() {
    const double dt = options_.fixedDt > 0 ? options_.fixedDt : 1.0 / 60;
    uint64_t ran = 0;
    // Done is asked before each frame and Next does the counting: with --frames 600 the 600th call
    // brings frames_ to 600, and the loop stops with ran at 600.
    for (; !Done(); ++ran) runtime_.Frame(dt, Next());
    return ran;
}

rt::InputFrame Session::Next(const rt::InputFrame& device) {
    // Counted ahead of the early return, so that a frame limit also holds for plain device input.
    ++frames_;
    if (!input_) return device;
    // The recorder wraps the device's source: fed here, not found by the outer type.
    if (device_) device_->frame = device;
    rt::InputFrame f = input_->Next(runtime_);
    // A bot on keys or pad goes through the same steps as a player's presses. Pause comes first,
    // as it takes a used press out of the frame; Feed then queues a drag of three frames, and
    // Apply merges the first of them at once, the others on later frames. All this happens after
    // the recorder, so a recording holds the presses and not the drags made from them.
    if (bot_ != nullptr && bot_->input != AppBot::Input::Pointer) {
        if (!botKeys_) botKeys_ = std::make_unique<KeySwipes>();
        PressPauseKeys(f, runtime_);
        botKeys_->Feed(f, runtime_);
        botKeys_->Apply(f);
    }
    if (mode_ == Mode::Window) {
        // The bot's own keys and pad presses, if it plays by them, and the player's.
        f.keysDown |= device.keysDown;
        f.keysHeld |= device.keysHeld;
        // Replaced, not merged, so the window alone decides about quitting. The pointer is left as
        // the source gave it: the player's mouse does not disturb a replay or the bot.
        f.quit = device.quit;
    }
    return f;
}

// Whichever limit is met first ends the session; a limit of 0 is not tested. Seconds are game
// time, not real time.
bool Session::Done() const {
    if (options_.frames != 0 && frames_ >= options_.frames) return true;
    if (options_.seconds > 0.0 && runtime_.time.time() >= options_.seconds) return true;
    return bot_ != nullptr && options_.runs > 0 && bot_->runsEnded() >= options_.runs;
}

void Session::PrintSummary(uint64_t frames) const {
    int score = 0, coins = 0;
    bool crashed = false;
    if (bot_ != nullptr && !bot_->runs().empty()) {
        const AppBot::RunRecord& last = bot_->runs().back();
        score = last.score;
        coins = last.coins;
        // "crash" is printed when the bot has ended the number of runs asked for, and "limit" in
        // the other cases.
        crashed = options_.runs > 0 && bot_->runsEnded() >= options_.runs;
        int daily = 0, ghosts = 0;
        // Records can include a run that has not ended, which is not counted. An ended plain run,
        // an ended daily one with a ghost and an unfinished daily one give 1 daily and 1 with a
        // ghost.
        for (const AppBot::RunRecord& r : bot_->runs()) {
            daily += r.daily && r.ended ? 1 : 0;
            ghosts += r.daily && r.ended && r.ghost ? 1 : 0;
        }
        std::printf("runs %d ended (%d daily, %d of them with a ghost), scenes passed %zu\n",
                    bot_->runsEnded(), daily, ghosts, bot_->scenesPassed().size());
    } else if (rt::GameObject* p = runtime_.scene().Find("Player")) {
        // With no bot record the figures come from the runner in the current scene; a scene
        // without one prints zeros.
        if (auto* runner = p->GetComponent<PlayerMovement>()) {
            score = runner->numberOfPlayScore;
            coins = runner->numberOfCoins;
        }
    }
    std::printf(
        "score %d, coins %d, game time %.3f s, time scale %.3f, frames %llu, ended by %s, "
        "scene %s\n",
        score, coins, runtime_.time.time(), runtime_.time.timeScale(),
        static_cast<unsigned long long>(frames), crashed ? "crash" : "limit",
        runtime_.scene().name().c_str());
}

}  // namespace app
