// An advertisement's event while it is raised: handlers may subscribe more or drop the event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"

namespace {

TEST(AdEventTest, AHandlerSubscribedWhileRaisedRunsFromTheNextRaiseOn) {
    rt::AdEvent<int> event;
    std::vector<std::string> log;
    event.Subscribe([&](int v) {
        log.push_back("a" + std::to_string(v));
        if (v == 1) event.Subscribe([&](int w) { log.push_back("b" + std::to_string(w)); });
    });
    event.Subscribe([&](int v) { log.push_back("c" + std::to_string(v)); });
    event.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1"}));
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1", "a2", "c2", "b2"}));
}

TEST(AdEventTest, AHandlerMayDropTheEventAndTheOthersStillRun) {
    auto event = std::make_unique<rt::AdEvent<>>();
    int calls = 0;
    event->Subscribe([&] {
        ++calls;
        event.reset();  // as a game drops the advertisement it was told has closed
    });
    event->Subscribe([&] { ++calls; });
    rt::AdEvent<>* raised = event.get();
    raised->Raise();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(event, nullptr);
}

}  // namespace
