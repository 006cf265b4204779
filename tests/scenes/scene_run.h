#pragma once
// Whole runs of the game scene through the headless driver: a fresh Runtime, a seed, a fixed
// step and an input source; the run's events are collected one line each, prefixed by frame.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/game_support.h"
#include "common/event_log.h"
#include "common/types.h"
#include "platform/driver.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "scenes/game_scene.h"
#include "scenes/scenes.h"

namespace scene_run {

struct RunConfig {
    uint64_t seed = 1;
    double dt = 1.0 / 60;
    double maxSeconds = 60.0;  // game time limit for a run that does not crash
    double afterCrash = 3.5;   // game time played on after the crash: the results panel
    uint64_t maxFrames = 0;    // 0: no frame limit
    bool visuals = false;      // the look does not steer the game; off is quicker
};

struct RunResult {
    std::vector<std::string> log;  // "<frame> <event>"
    uint64_t frames = 0;
    bool crashed = false;
    Vector3 position{0.0f};
    int32_t score = 0;
    int32_t coins = 0;
};

inline PlayerMovement* FindRunner(rt::Runtime& runtime) {
    rt::GameObject* p = runtime.scene().Find("Player");
    return p ? p->GetComponent<PlayerMovement>() : nullptr;
}

// Plays one run in a Runtime of its own; `input` may be null (no input at all).
inline RunResult PlayRun(const RunConfig& config, rt::InputSource* input) {
    rt::Runtime runtime(testsupport::RunOptions(config.seed));
    scenes::RegisterAll(runtime.scenes);
    if (!config.visuals) {
        // A restart builds the same kind of scene again.
        runtime.scenes.Register(scenes::kGame, [](rt::Scene& s, const auto& progress) {
            scenes::GameSceneOptions opt;
            opt.visuals = false;
            scenes::BuildGameScene(s, opt, progress);
        });
    }

    RunResult r;
    events::SetSink([&](const std::string& e) {
        r.log.push_back(std::to_string(runtime.time.frameCount()) + " " + e);
    });
    runtime.scenes.LoadNow(scenes::kGame);

    rt::HeadlessOptions ho;
    ho.fixedDt = config.dt;
    ho.frames = config.maxFrames;
    double crashTime = -1.0;
    r.frames = rt::RunHeadless(runtime, input, ho, [&] {
        PlayerMovement* p = FindRunner(runtime);
        const double t = runtime.time.time();
        if (p && p->isSmash && crashTime < 0.0) crashTime = t;
        if (crashTime >= 0.0) return t >= crashTime + config.afterCrash;
        return t >= config.maxSeconds;
    });
    events::SetSink({});

    r.crashed = crashTime >= 0.0;
    if (PlayerMovement* p = FindRunner(runtime)) {
        r.position = p->gameObject().position();
        r.score = p->numberOfPlayScore;
        r.coins = p->numberOfCoins;
    }
    return r;
}

enum class Dir { Left, Right, Up, Down };

struct Swipe {
    uint64_t frame;  // the frame the drag is seen, one after the press
    Dir dir;
};

// A finger's drag as the detector sees it: press, a held move of 80 px, release, on three
// frames in a row starting the frame before `frame`.
inline void AddSwipe(rt::ScriptedInput& script, const Swipe& s,
                     Vector2 press = Vector2(270.0f, 384.0f)) {
    const float len = 80.0f;
    Vector2 d(0.0f);
    switch (s.dir) {
        case Dir::Left:
            d = {-len, 0.0f};
            break;
        case Dir::Right:
            d = {len, 0.0f};
            break;
        case Dir::Up:
            d = {0.0f, len};
            break;
        case Dir::Down:
            d = {0.0f, -len};
            break;
    }
    rt::InputFrame down;
    down.mouseDown = down.mouseHeld = true;
    down.mousePosition = press;
    rt::InputFrame move;
    move.mouseHeld = true;
    move.mousePosition = press + d;
    rt::InputFrame up;
    up.mouseUp = true;
    up.mousePosition = press + d;
    script.At(s.frame - 1, down);
    script.At(s.frame, move);
    script.At(s.frame + 1, up);
}

inline std::unique_ptr<rt::ScriptedInput> MakeScript(const std::vector<Swipe>& swipes) {
    auto script = std::make_unique<rt::ScriptedInput>();
    for (const Swipe& s : swipes) AddSwipe(*script, s);
    return script;
}

inline std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + '\n';
    return out;
}

inline bool ReadLines(const std::string& path, std::vector<std::string>& out) {
    std::ifstream in(path);
    if (!in) return false;
    out.clear();
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return true;
}

inline bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    out << Join(lines);
    return static_cast<bool>(out);
}

// "" when equal, else where and how the two first differ.
inline std::string FirstDifference(const std::vector<std::string>& expected,
                                   const std::vector<std::string>& actual) {
    const size_t n = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i) {
        if (expected[i] != actual[i])
            return "line " + std::to_string(i + 1) + ": expected \"" + expected[i] + "\", got \"" +
                   actual[i] + "\"";
    }
    if (expected.size() == actual.size()) return "";
    if (expected.size() > actual.size())
        return "line " + std::to_string(n + 1) + ": expected \"" + expected[n] +
               "\", got the end of the log";
    return "line " + std::to_string(n + 1) + ": expected the end of the log, got \"" + actual[n] +
           "\"";
}

// The golden run's seed and script: it jumps, slides and dodges through the first stretch of
// road of that seed, takes the rocket pack on the way, and after the landing jumps a row of
// hurdles, lets a chef leap out of its lane and a car set off toward it, steps into the lane
// the chef left, then turns into the car's lane and runs into the car head-on.
inline constexpr uint64_t kGoldenSeed = 3;
inline const std::vector<Swipe>& GoldenScript() {
    static const std::vector<Swipe> script = {
        {213, Dir::Up},     {276, Dir::Down},   {354, Dir::Left},   {1691, Dir::Up},
        {1747, Dir::Down},  {1806, Dir::Right}, {1828, Dir::Left},  {1978, Dir::Up},
        {2021, Dir::Right}, {2045, Dir::Left},  {2070, Dir::Right}, {2079, Dir::Right},
    };
    return script;
}

// The blocks made, in order, as "<kind> block <template>".
inline std::vector<std::string> BlocksMade(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const auto& l : log) {
        const size_t block = l.find(" block ");
        if (block == std::string::npos || l.find(" dropped at ") != std::string::npos) continue;
        const size_t from = l.find(' ') + 1;
        out.push_back(l.substr(from, l.rfind(" at ") - from));
    }
    return out;
}

}  // namespace scene_run
