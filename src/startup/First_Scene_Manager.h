#pragma once
// The intro scene: starts the first run.
#include "platform/object.h"

class First_Scene_Manager : public rt::Component {
public:
    void Start() override;
    // Time scale 1, then loads the first run's scene (the intro's skip control and its end).
    void StartGame();
};
