#pragma once
// The game scene with no track on a flat ground, its events logged, and a way to lay one
// block in it with the game's components on its pieces.
#include <memory>
#include <string>
#include <vector>

#include "../support/game_support.h"
#include "common/event_log.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "scenes/game_parts.h"
#include "scenes/game_scene.h"
#include "track/blocks.h"

// The game scene with no track on a flat ground, its events logged.
struct GroundScene {
    GroundScene() : runtime(testsupport::RunOptions(7)) {
        runtime.InstallScene(std::make_unique<rt::Scene>(runtime, "Game_Scene"));
        scenes::GameSceneOptions opt;
        opt.track = false;
        opt.visuals = false;
        opt.hud = false;
        refs = scenes::BuildGameScene(runtime.scene(), opt);
        testsupport::AddGround(runtime.scene());
        events::SetSink([this](const std::string& e) { log.push_back(e); });
    }
    ~GroundScene() { events::SetSink({}); }

    // Parses one block's text and lays it, components and all, with its origin at z.
    rt::GameObject& LayBlock(const std::string& text, float z) {
        auto data = std::make_shared<track::BlockData>();
        std::string error;
        EXPECT_TRUE(track::ParseBlock(text, "laid", *data, error)) << error;
        track::BlockHooks hooks;
        hooks.piece = scenes::AddPieceBehaviour;
        rt::GameObject& holder = runtime.scene().CreateObject("Obs");
        rt::GameObject& block =
            runtime.scene().Instantiate(track::MakePrefab(data, hooks), &holder);
        block.setPosition(Vector3(0.0f, 0.0f, z));
        return block;
    }

    int Count(const std::string& prefix) const {
        int n = 0;
        for (auto& e : log)
            if (e.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    rt::Runtime runtime;
    scenes::GameSceneRefs refs;
    std::vector<std::string> log;
};
