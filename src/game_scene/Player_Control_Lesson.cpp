/*
 * Start looks both hints up by child position and leaves the rest to one coroutine, whose waits
 * set the pace, so no Update is needed.
 */
#include "game_scene/Player_Control_Lesson.h"

#include "common/check.h"
#include "platform/scene.h"

namespace {
// Shows or hides a hint; a hint the scene left out is skipped.
void Show(rt::GameObject* hint, bool shown) {
    if (hint) hint->SetActive(shown);
}
}  // namespace

void Player_Control_Lesson::Start() {
    UpDown = gameObject().child(0);
    LeftRight = gameObject().child(1);
    COOPDASH_CHECK(UpDown && LeftRight, "the control lesson lacks a swipe hint (child 0 or 1)");
    StartSequence("Lesson", Lesson());
}

// The waits add up to 4.4 s: LeftRight shows at 1.0 and 1.8 s, UpDown at 3.2 and 4.0 s, each time
// for 0.4 s.
rt::Seq Player_Control_Lesson::Lesson() {
    co_await rt::WaitSeconds(1.0);
    Show(LeftRight, true);
    co_await rt::WaitSeconds(0.4);
    Show(LeftRight, false);
    co_await rt::WaitSeconds(0.4);
    Show(LeftRight, true);
    co_await rt::WaitSeconds(0.4);
    Show(LeftRight, false);
    co_await rt::WaitSeconds(1.0);
    Show(UpDown, true);
    co_await rt::WaitSeconds(0.4);
    Show(UpDown, false);
    co_await rt::WaitSeconds(0.4);
    Show(UpDown, true);
    co_await rt::WaitSeconds(0.4);
    Show(UpDown, false);
    scene().Destroy(gameObject());
}
