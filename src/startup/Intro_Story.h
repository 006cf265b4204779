#pragma once
// The intro's pages: shows them one after the other, then starts the first run.
#include <vector>

#include "platform/object.h"

class First_Scene_Manager;

class Intro_Story : public rt::Component {
public:
    void Start() override;

    std::vector<rt::GameObject*> pages;  // shown one at a time, in order
    float pageTime = 1.8f;               // seconds of game time each
    First_Scene_Manager* firstSceneManager = nullptr;

private:
    rt::Seq TellStory();
};
