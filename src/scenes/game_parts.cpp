#include "scenes/game_parts.h"

#include <cmath>
#include <cstdio>

#include "common/check.h"
#include "common/types.h"
#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "run/Coin.h"
#include "run/Item_Rockets.h"
#include "run/PlayerMovement.h"
#include "track/Aircraft_1.h"
#include "track/CarsGO.h"
#include "track/CoinSpawner.h"
#include "track/Cook.h"
#include "track/CookActivator.h"
#include "track/Obs.h"
#include "track/RoadSpawner.h"
#include "track/StartCarsGO.h"
#include "track/blocks.h"

namespace scenes {

void AddPieceBehaviour(rt::GameObject& obj, const track::Piece& piece,
                       const track::BlockData& block) {
    switch (piece.kind) {
        case track::PieceKind::Coin:
            if (block.kind == track::BlockKind::Coins) {
                // Flight coins grow in to 0.08 of their model's size.
                constexpr float kFull = 0.08f;
                rt::ColliderShape s = piece.shape;
                s.radius = piece.shape.radius / kFull;
                s.center = piece.shape.center / kFull;
                if (auto* c = obj.GetComponent<rt::Collider>()) c->setShape(s);
                if (rt::GameObject* model = obj.child(0))
                    model->setLocalScale(Vector3(1.0f / kFull));
                obj.setLocalScale(Vector3(0.02f));
                obj.AddComponent<CoinFly>();
            } else {
                obj.AddComponent<Coin>();
            }
            break;
        case track::PieceKind::Rocket:
            obj.AddComponent<Item_Rockets>();
            break;
        case track::PieceKind::Chef: {
            // The chef rides on its activator, so the leap carries it.
            rt::GameObject* cook = obj.child(0);
            COOPDASH_CHECK(cook != nullptr, "a chef's piece has no cook (child 0)");
            if (cook == nullptr) break;
            rt::GameObject& chef = *cook;
            auto& anim = chef.AddComponent<rt::Animator>();
            anim.setController(ChefController());
            chef.AddComponent<Cook>();
            auto& activator = obj.AddComponent<CookActivator>();
            activator.Cook = &chef;
            activator.cookAnim = &anim;
            activator.whereToJump = piece.leap == 'l'   ? CookActivator::WhereToJump::left
                                    : piece.leap == 'r' ? CookActivator::WhereToJump::right
                                                        : CookActivator::WhereToJump::up;
            break;
        }
        case track::PieceKind::Car: {
            auto& car = obj.AddComponent<CarsGO>();
            car.carSpeed = std::fabs(piece.speed);
            // A car that drives waits for its release trigger.
            car.setEnabled(piece.speed == 0.0f);
            break;
        }
        case track::PieceKind::CarRelease: {
            // Its car is the block's piece of that index, so the root's child of that index.
            rt::GameObject* car = obj.parent() ? obj.parent()->child(piece.car) : nullptr;
            COOPDASH_CHECK(car != nullptr, "a car's release trigger finds no car");
            obj.AddComponent<StartCarsGO>().car = car;
            break;
        }
        default:
            break;
    }
}

void AddBlockBehaviour(rt::GameObject& root, const track::BlockData& block) {
    // Every other road block carries a plane high over its far end, crossing the road from one
    // side; turned so that its middle heading flies straight across.
    if (block.kind != track::BlockKind::Road || block.variant % 2 != 0) return;
    // Only even variants get this far: 0 gives the left side at height 26, 2 the left at 34, and 4
    // the right at 30.
    const int n = block.variant % 3;
    const float side = n % 2 == 0 ? -1.0f : 1.0f;
    rt::GameObject& plane = root.CreateChild("Aircraft");
    plane.setLocalPosition(Vector3(side * 70.0f, 26.0f + 4.0f * static_cast<float>(n), 30.0f));
    plane.setLocalRotation(glm::angleAxis(glm::radians(side * 90.0f), Vector3(0, 1, 0)));
    plane.AddComponent<Aircraft_1>();
}

void AddTrack(rt::Scene& scene, GameSceneRefs& refs, const GameSceneOptions& options) {
    if (!options.track) {
        // An idle obstacle spawner keeps the flight's switches working without a track.
        auto& obsObj = scene.CreateObject("Obs");
        obsObj.SetActive(false);
        refs.obs = &obsObj.AddComponent<Obs>();
        auto& coinObj = scene.CreateObject("CoinSpawner");
        coinObj.SetActive(false);
        refs.runner->obsSpawner = refs.obs;
        refs.runner->coinSpawner = &coinObj;
        return;
    }
    track::BlockLibrary library = track::LoadBlockLibrary(track::DefaultBlockDir());
    track::BlockHooks hooks;
    const bool visuals = options.visuals;
    hooks.piece = [visuals](rt::GameObject& obj, const track::Piece& piece,
                            const track::BlockData& block) {
        AddPieceBehaviour(obj, piece, block);
        if (visuals) AddPieceLook(obj, piece, block);
    };
    hooks.block = [visuals](rt::GameObject& root, const track::BlockData& block) {
        AddBlockBehaviour(root, block);
        if (visuals) AddBlockLook(root, block);
    };
    if (visuals) WarmBlockLooks(scene, library);
    ChefController();  // made here once, not in the frame that lays the first chef
    track::Track t = track::BuildTrack(scene, library, hooks, refs.player, refs.runner);
    track::WarmBlockStorage(scene, t);
    refs.road = t.road;
    refs.obs = t.obstacles;
    refs.coins = t.coins;
}

}  // namespace scenes
