#pragma once
// What every driver (window, screenshot, headless) does alike: the input the flags ask for
// (the whole-app bot, a replay, a recording), the event log, the limits that end the session
// and the lines it prints.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/controls.h"
#include "platform/driver.h"

class AppBot;

namespace rt {
class Runtime;
}

namespace app {

class DeviceInput;

enum class Mode { Window, Screenshot, Headless };

struct SessionOptions {
    bool stats = false;      // print frame statistics at the end (--stats)
    std::string firstScene;  // "" : the loading scene
    uint64_t frames = 0;     // 0: no frame limit
    double seconds = 0.0;    // game seconds; 0: no limit
    double fixedDt = 0.0;    // 0: real frame durations (a window) or 1/60 (headless)
    uint64_t seed = 0x5eed;
    int runs = 0;             // stop once the bot has ended this many runs; 0: no limit
    double letGoAfter = 0.0;  // the bot stops steering this many seconds into each run
    bool bot = false;
    std::string botInput = "pointer";  // how the bot plays: pointer, keys or pad
    bool events = false;
    bool timings = false;
    std::string record;
    std::string replay;
    int width = 0, height = 0;  // 0: the default frame size
    std::string ads;            // advertising service settings ("--ads")
    bool daily = false;         // the first run lays the day's road ("--daily")
};

// One line for each flag that cannot apply in this mode (and is ignored).
std::vector<std::string> FlagNotes(const SessionOptions& options, Mode mode);
// The session has a limit of its own: frames, game seconds, or runs of a bot that plays.
bool HasLimit(const SessionOptions& options);

// Sets up the advertising service from "--ads" settings text; a shown ad ends by itself
// when `autoClose`. False with a one-line message on bad settings.
bool InstallAdService(rt::Runtime& runtime, const std::string& adSettings, bool autoClose);

// The session's input stack and bookkeeping, bound to one runtime.
class Session {
public:
    Session(rt::Runtime& runtime, const SessionOptions& options, Mode mode);
    ~Session();
    // Opens the replay and the recording, sets up the advertising service (its shown ads end
    // by themselves in a headless run the bot does not play: no one taps their close), then
    // loads the first scene (the loading scene unless told otherwise; in a window it starts
    // building in the background). False after a one-line reason on stderr.
    bool Begin();
    // The input of the next frame. In a window the device's frame is passed in: the bot or
    // a replay takes over the pointer, the keys and the close button stay the player's.
    rt::InputFrame Next(const rt::InputFrame& device = {});
    // A limit has been reached (frames, game seconds, the bot's runs).
    bool Done() const;
    // Runs frames of the fixed step (1/60 s unless told otherwise) until a limit is reached;
    // returns how many ran.
    uint64_t RunToTheEnd();
    // Closes the recording; false after one line on stderr when some of it did not reach
    // the file.
    bool Finish();
    // Headless: the closing line (score and coins of the last run, time, frames, scene).
    void PrintSummary(uint64_t frames) const;
    AppBot* bot() const { return bot_; }

private:
    bool Open(std::string* error);
    rt::Runtime& runtime_;
    SessionOptions options_;
    Mode mode_;
    std::unique_ptr<rt::InputSource> input_;
    AppBot* bot_ = nullptr;
    // The bot's own keys or pad presses play as a player's do (a recording or a replay has
    // its swipes in it already).
    std::unique_ptr<KeySwipes> botKeys_;
    rt::RecordingInput* recorder_ = nullptr;
    DeviceInput* device_ = nullptr;  // the window's pointer and touches, when recorded
    uint64_t frames_ = 0;
};

}  // namespace app
