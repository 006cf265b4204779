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

class PlayerMovement : public rt::Component {
public:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(rt::Collider& other) override;
    void OnBump(const rt::BumpHit& hit) override;

private:
    rt::CharacterBody* cc = nullptr;
    rt::Animator* anim = nullptr;
    MenuManager* menuManager = nullptr;

public:
    bool globalCanMove = true;

private:
    bool canMove = true;
    Vector3 direction{0.0f};
    int32_t line = 1;
    int32_t targetLine = 1;

public:
    float forwardSpeed = 16.0f;

private:
    bool isJumpLeft = false;
    bool isJumpRight = false;

public:
    rt::GameObject* LeftRightBoxs = nullptr;
    rt::GameObject* leftBox = nullptr;
    rt::GameObject* rightBox = nullptr;

private:
    float jumpHeight = 9.5f;
    float gravity = -30.0f;
    float verticalVelocity = 0.0f;
    bool isSliding = false;
    float flightTime = 10.0f;
    float landingSpeed = -2.0f;

public:
    bool isFlight = false;
    bool isSurprise = false;

private:
    bool isLanding = false;

public:
    bool isFlyLeft = false;
    bool isFlyRight = false;
    Obs* obsSpawner = nullptr;
    rt::GameObject* coinSpawner = nullptr;

private:
    rt::GameObject* rockets = nullptr;
    rt::ParticleSystem* rocketFire1 = nullptr;
    rt::ParticleSystem* rocketFire2 = nullptr;
    float wallCheckMaxDistance = 0.5f;
    bool isWallLeft = false;
    bool isWallRight = false;
    bool isHit = false;

public:
    uint32_t whatIsWall = 0;

private:
    rt::GameObject* stars = nullptr;
    float obstrCheckMaxDistance = 0.02f;
    bool isObstr = false;
    bool isObstr2 = false;
    bool isObstr3 = false;

public:
    bool isSmash = false;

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
    bool NewRecord = false;

private:
    rt::GameObject* bigCook = nullptr;

public:
    bool bigCookOnScene = false;
    Sound_GameScene* sound_game = nullptr;

private:
    bool hitSound = false;
    bool loseSound = false;
    rt::AudioSource* music = nullptr;
    // What the labels show now: they are written again only when it changes.
    struct Shown {
        const rt::Text* label = nullptr;
        int32_t value = 0;
    };
    Shown coinsShown, scoreShown;

    // Per-frame step, in order.
    void Animations();
    void ForwardMoving();
    void InputManager();
    void MovingBetweenLines();
    void GravitationAndJump();
    void EnvironmentCheck();
    void GameInformation();

    void MoveLeft();
    void MoveRight();
    void Sliding();
    void Lose();
    void FlightInterruption();
    void Scores();

    // Timed sequences.
    rt::Seq JumpLeft();
    rt::Seq JumpRight();
    rt::Seq StartSliding();
    rt::Seq LeftKick_MoveRight();
    rt::Seq RightKick_MoveLeft();
    rt::Seq Hit();
    rt::Seq LosePanel();
    // Lowers the game music from the crash until past the results panel's opening, then stops it.
    rt::Seq FadeOutMusic();
    rt::Seq FlyLeft();
    rt::Seq FlyRight();
    rt::Seq FlyTime();
    rt::Seq SC_Landing();
    rt::Seq AddScore();
    rt::Seq ActiveBigCook();

    friend struct PlayerMovementProbe;  // tests read the runner's private state
};
