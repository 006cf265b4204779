#pragma once
// The autoplay bot: reads the obstacles ahead, plans a way through them with the runner's
// moves and plays it by synthesized pointer drags, exactly as a finger would; it never
// touches the runner's state.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/driver.h"

namespace rt {
class GameObject;
}
namespace pathsearch {
struct Course;
class Search;
}  // namespace pathsearch

class AutoplayBot : public rt::InputSource {
public:
    AutoplayBot();
    ~AutoplayBot() override;
    rt::InputFrame Next(rt::Runtime& runtime) override;

    // Units of road ahead the plan covers.
    float horizon = 56.0f;
    // The plan is remade after the runner has gone this far.
    float replanEvery = 8.0f;
    // How the moves are made: a finger's drags, the arrow keys, or a game controller (its
    // d-pad for lanes, A to jump, B to slide).
    enum class Output { Finger, Keys, Pad };
    Output output = Output::Finger;

private:
    enum class Swipe { None, Left, Right, Up, Down };
    Swipe Decide(rt::Runtime& runtime);
    // A move as a key or a pad press (Output::Keys, Output::Pad).
    rt::InputFrame Press(Swipe move) const;
    void Replan(rt::Runtime& runtime, float fromZ, float reaction);

    std::unique_ptr<pathsearch::Course> course_;
    std::unique_ptr<pathsearch::Search> search_;
    const void* planScene_ = nullptr;  // the scene the plan was made in
    float planZ_ = 0.0f;
    float planReaction_ = 0.0f;
    std::vector<std::pair<const rt::GameObject*, float>> releases_;  // car, trigger front z
    enum class Finger { Up, Resting, Lifting };
    Finger finger_ = Finger::Up;
};
