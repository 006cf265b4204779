/*
 * Shows the intro's pages in turn on game time, then has First_Scene_Manager start the first run.
 */
#include "startup/Intro_Story.h"

#include "startup/First_Scene_Manager.h"

void Intro_Story::Start() {
    StartSequence("TellStory", TellStory());
}

rt::Seq Intro_Story::TellStory() {
    for (size_t i = 0; i < pages.size(); ++i) {
        // Sets the state of each page, so whatever was active beforehand, just page i remains.
        for (size_t j = 0; j < pages.size(); ++j) pages[j]->SetActive(i == j);
        co_await rt::WaitSeconds(pageTime);
    }
    firstSceneManager->StartGame();
}
