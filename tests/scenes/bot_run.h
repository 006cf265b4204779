#pragma once
// The game scene with all its looks, played by the autoplay bot one fixed step at a time.
#include "../support/runtime_support.h"
#include "bot/autoplay.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "scenes/scenes.h"

struct BotRun {
    rt::Runtime runtime{testsupport::RunOptions(3)};
    AutoplayBot bot;

    BotRun() {
        scenes::RegisterAll(runtime.scenes);
        runtime.scenes.LoadNow(scenes::kGame);
    }
    rt::Scene& scene() { return runtime.scene(); }
    void Step() { runtime.Frame(1.0 / 60, bot.Next(runtime)); }
};
