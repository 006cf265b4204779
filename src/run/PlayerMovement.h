#pragma once
// The runner: lanes, jump, slide, obstacle rays, knock-backs, losing, the rocket flight,
// the running score and coins, and the giant chef's visits.
#include <cstdint>

#include "common/types.h"
#include "platform/object.h"

namespace rt {
class CharacterBody;
class Animator;
class ParticleSystem;
class AudioSource;
class Text;
struct BumpHit;
class Collider;
}  // namespace rt

class MenuManager;
class Obs;
class Sound_GameScene;

// Children it expects, by index: 0 the chicken (its animator), 1 the rocket pack (flames at
// child 0 -> 1 -> 0 and 1), 2 the manager (music at child 1), 3 the dizzy stars, 5 the giant
// chef, 6 the coin flash. A missing one fails a debug check; a release build skips its effect.
class PlayerMovement : public rt::Component {
public:
    // The standing body: the scene's builder gives it, the slide's end restores it.
    static constexpr float kStandHeight = 1.5f;
    static constexpr Vector3 kStandCenter{0.0f, 0.75f, 0.15f};
    // The coin flash's place on a standing runner.
    static constexpr Vector3 kCoinFlashStand{0.0f, 0.6f, 0.4680023f};
    // A side box's x beyond an outer lane: where both stand at the start.
    static constexpr float kSideBoxOuterX = 2.68f;
    // Gravity on the ground and in a jump; a swipe down in the air pulls harder.
    static constexpr float kGravity = -30.0f;

    // Finds its children and the body, starts the score and the giant chef's clock.
    void Start() override;
    // The frame's steps, in the order declared below.
    void Update() override;
    // A rocket pick-up starts the flight; a coin flashes.
    void OnTriggerEnter(rt::Collider& other) override;
    // A wall hit from the side knocks the runner back into its lane.
    void OnBump(const rt::BumpHit& hit) override;

private:
    rt::CharacterBody* cc = nullptr;
    rt::Animator* anim = nullptr;
    MenuManager* menuManager = nullptr;

public:
    bool globalCanMove = true;  // false from the crash on: input is ignored

private:
    bool canMove = true;      // no lane change under way
    Vector3 direction{0.0f};  // velocity handed to the body each frame
    int32_t line = 1;         // lane 0..2 it is in
    int32_t targetLine = 1;   // lane it is heading for

public:
    float forwardSpeed = 16.0f;  // along z; 0 after the crash

private:
    bool isJumpLeft = false;
    bool isJumpRight = false;

public:
    // The side boxes' carrier, which follows the runner, and the boxes that keep it on the
    // road: their x is set at each lane change.
    rt::GameObject* LeftRightBoxs = nullptr;
    rt::GameObject* leftBox = nullptr;
    rt::GameObject* rightBox = nullptr;

private:
    float jumpHeight = 9.5f;  // upward speed at take-off
    float gravity = kGravity;
    float verticalVelocity = 0.0f;
    bool isSliding = false;
    float flightTime = 10.0f;    // seconds under the rockets
    float landingSpeed = -2.0f;  // gravity of the slow fall after a flight

public:
    bool isFlight = false;
    bool isSurprise = false;  // the rockets have died and the fall is about to start

private:
    bool isLanding = false;

public:
    bool isFlyLeft = false;
    bool isFlyRight = false;
    Obs* obsSpawner = nullptr;              // switched to its flight block while flying
    rt::GameObject* coinSpawner = nullptr;  // active from a flight until after its landing

private:
    rt::GameObject* rockets = nullptr;
    rt::ParticleSystem* rocketFire1 = nullptr;
    rt::ParticleSystem* rocketFire2 = nullptr;
    float wallCheckMaxDistance = 0.5f;
    bool isWallLeft = false;
    bool isWallRight = false;
    bool isHit = false;

public:
    uint32_t whatIsWall = 0;  // layer mask of the rays

private:
    rt::GameObject* stars = nullptr;
    float obstrCheckMaxDistance = 0.02f;
    bool isObstr = false;
    bool isObstr2 = false;
    bool isObstr3 = false;

public:
    bool isSmash = false;  // crashed: the run is over

private:
    bool activeLosePanel = false;

public:
    int32_t numberOfCoins = 0;
    rt::Text* coinText = nullptr;

private:
    rt::ParticleSystem* coinLight = nullptr;
    rt::GameObject* coinLightTransform = nullptr;

public:
    int32_t numberOfPlayScore = 0;
    rt::Text* playScoreText = nullptr;
    rt::Text* highScoreText = nullptr;
    bool NewRecord = false;  // the crash raised the stored high score

private:
    rt::GameObject* bigCook = nullptr;

public:
    bool bigCookOnScene = false;  // the giant chef is showing: no chef leaps meanwhile
    // Must be assigned from outside before play, because Start does not look it up and the moves
    // call it directly.
    Sound_GameScene* sound_game = nullptr;

private:
    bool hitSound = false;
    bool loseSound = false;
    rt::AudioSource* music = nullptr;
    // What the labels show now: they are written again only when it changes.
    struct Shown {
        // Null at first, so the first GameInformation call writes the label even when the value is
        // 0.
        const rt::Text* label = nullptr;
        int32_t value = 0;
    };
    Shown coinsShown, scoreShown;

    // Start: the children and their components.
    void FindChildren();

    // Per-frame step, in order.
    void Animations();
    void ForwardMoving();
    void InputManager();
    void MovingBetweenLines();
    void GravitationAndJump();
    void EnvironmentCheck();
    void GameInformation();

    void MoveLeft();  // starts a change to the next lane; also sets the side boxes
    void MoveRight();
    void Sliding();
    void Lose();                // the crash: stops everything, once starts the results
    void FlightInterruption();  // a crash in flight drops the rockets at once
    void Scores();              // resets the run's score and coins and starts counting

    // Timed sequences. Each clears its flag, or undoes its change, when its time is up.
    rt::Seq JumpLeft();
    rt::Seq JumpRight();
    rt::Seq StartSliding();
    rt::Seq LeftKick_MoveRight();
    rt::Seq RightKick_MoveLeft();
    rt::Seq Hit();        // a wall grazed: the hit pose and the dizzy stars
    rt::Seq LosePanel();  // the cry, then the results panel
    // Lowers the game music from the crash until past the results panel's opening, then stops it.
    rt::Seq FadeOutMusic();
    rt::Seq FlyLeft();
    rt::Seq FlyRight();
    rt::Seq FlyTime();        // the flight's length, then the landing
    rt::Seq SC_Landing();     // the rockets die, the slow fall, the coins stop
    rt::Seq AddScore();       // a point a tick until the crash, which saves a new high score
    rt::Seq ActiveBigCook();  // every minute: the music dips while the giant chef shows

    friend struct PlayerMovementProbe;  // tests read the runner's private state
};
