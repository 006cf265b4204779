/*
 * Sets the intro's frame rate target and hands over to the first run at normal speed.
 */
#include "startup/First_Scene_Manager.h"

#include "platform/runtime.h"
#include "scenes/scenes.h"

void First_Scene_Manager::Start() {
    runtime().time.setTargetFrameRate(300);
}

void First_Scene_Manager::StartGame() {
    runtime().time.setTimeScale(1.0f);
    runtime().scenes.LoadSceneAsync(scenes::kFirstLaunchGame);
}
