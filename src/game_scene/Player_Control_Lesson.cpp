/*
 * Start looks up the two hint objects by child index, so their order in the scene decides which
 * one blinks first. One sequence then does the rest.
 */
#include "game_scene/Player_Control_Lesson.h"

#include "platform/scene.h"

void Player_Control_Lesson::Start() {
    UpDown = gameObject().child(0);
    LeftRight = gameObject().child(1);
    StartSequence("Lesson", Lesson());
}

rt::Seq Player_Control_Lesson::Lesson() {
    co_await rt::WaitSeconds(1.0);
    LeftRight->SetActive(true);
    co_await rt::WaitSeconds(0.4);
    LeftRight->SetActive(false);
    co_await rt::WaitSeconds(0.4);
    LeftRight->SetActive(true);
    co_await rt::WaitSeconds(0.4);
    LeftRight->SetActive(false);
    co_await rt::WaitSeconds(1.0);
    UpDown->SetActive(true);
    co_await rt::WaitSeconds(0.4);
    UpDown->SetActive(false);
    co_await rt::WaitSeconds(0.4);
    UpDown->SetActive(true);
    co_await rt::WaitSeconds(0.4);
    UpDown->SetActive(false);
    // The waits add up to 4.4 s of game time before the object goes.
    scene().Destroy(gameObject());
}
