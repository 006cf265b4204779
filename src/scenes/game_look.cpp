// Looks of the game scene's characters and world; controllers of its animators.
#include "game_scene/PlayerSettings.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "procedural/anim_characters.h"
#include "procedural/art.h"
#include "scenes/game_parts.h"
#include "track/CarsGO.h"
#include "track/CloudLayer.h"
#include "track/CurvedWorld.h"
#include "track/HideWhenPassed.h"
#include "track/Windpowergenerator.h"
#include "track/blocks.h"

namespace scenes {

rt::ControllerPtr ChickenController() {
    return anim::ChickenController();
}
rt::ControllerPtr RocketPackController() {
    return anim::RocketPackController();
}
rt::ControllerPtr CameraController() {
    return anim::CameraController();
}
rt::ControllerPtr ChefController() {
    return anim::RoadChefController();
}
rt::ControllerPtr GiantChefController() {
    return anim::GiantChefController();
}

void AddChickenLook(rt::GameObject& chicken) {
    art::BuildChicken(chicken);
}
void AddRocketPackLook(rt::GameObject& body) {
    art::AddRocketPackBody(body);
}
void AddDizzyStarsLook(rt::GameObject& stars) {
    art::BuildDizzyStars(stars);
}
void AddShadowLook(rt::GameObject&) {}  // the chicken's renderer casts its own blob shadow
void AddGiantChefLook(rt::GameObject& giant) {
    art::BuildGiantChef(giant);
}

void AddPieceLook(rt::GameObject& obj, const track::Piece& piece, const track::BlockData&) {
    switch (piece.kind) {
        case track::PieceKind::Low:
            art::BuildLowObstacle(obj);
            break;
        case track::PieceKind::High:
            art::BuildHighObstacle(obj);
            // Its board hangs at head height between two thin posts: a round shadow on the
            // road under it reads as something that is not there.
            if (auto* r = obj.GetComponent<rt::MeshRenderer>()) r->shadowRadius = 0.0f;
            break;
        case track::PieceKind::Full:
            art::BuildFullObstacle(obj, piece.lane == 1 ? 1 : 0);
            break;
        case track::PieceKind::Car: {
            const art::CarMaterials m = art::BuildCar(obj, piece.lane + 1);
            if (auto* car = obj.GetComponent<CarsGO>()) car->material = {m.plain, m.lightsOn};
            break;
        }
        case track::PieceKind::Wall:
            art::BuildWall(obj, piece.shape.size.z, piece.shape.size.y, piece.shape.size.x);
            break;
        case track::PieceKind::Coin:
            art::BuildCoin(obj);
            break;
        case track::PieceKind::Rocket:
            art::BuildRocketPickup(obj);
            break;
        case track::PieceKind::Chef:
            if (rt::GameObject* cook = obj.child(0)) art::BuildChef(*cook);
            break;
        default:
            break;
    }
    // What can end a run turns bright with high contrast. The component asks the store at its
    // start: this may run on a loader thread, and the store is the frame thread's.
    switch (piece.kind) {
        case track::PieceKind::Low:
        case track::PieceKind::High:
        case track::PieceKind::Full:
        case track::PieceKind::Car:
            obj.AddComponent<HighContrastLook>();
            break;
        case track::PieceKind::Chef:
            if (rt::GameObject* cook = obj.child(0)) cook->AddComponent<HighContrastLook>();
            break;
        default:
            break;
    }
    // Tall pieces the runner has passed must not stand between the camera and the chicken.
    switch (piece.kind) {
        case track::PieceKind::High:
        case track::PieceKind::Full:
        case track::PieceKind::Car: {
            auto& hide = obj.AddComponent<HideWhenPassed>();
            hide.halfWidth = (piece.MaxX() - piece.MinX()) * 0.5f;
            hide.halfDepth = (piece.MaxZ() - piece.MinZ()) * 0.5f;
            break;
        }
        case track::PieceKind::Chef:
            if (rt::GameObject* cook = obj.child(0)) {
                auto& hide = cook->AddComponent<HideWhenPassed>();
                hide.halfWidth = track::kChefWidth * 0.5f;
                hide.halfDepth = track::kChefDepth * 0.5f;
            }
            break;
        default:
            break;
    }
}

namespace {

rt::GameObject* ChildNamed(rt::GameObject& o, std::string_view name) {
    for (auto& c : o.children())
        if (c->name() == name) return c.get();
    return nullptr;
}

}  // namespace

void AddBlockLook(rt::GameObject& root, const track::BlockData& block) {
    if (block.kind != track::BlockKind::Road) return;
    art::BuildRoadBlock(root, block.variant % 3);
    if (rt::GameObject* generator = ChildNamed(root, "WindGenerator"))
        if (rt::GameObject* rotor = ChildNamed(*generator, "Rotor"))
            rotor->AddComponent<Windpowergenerator>();
    if (rt::GameObject* plane = ChildNamed(root, "Aircraft")) art::BuildAircraft(*plane);
}

void WarmBlockLooks(rt::Scene& scene, const track::BlockLibrary& library) {
    rt::GameObject& scratch = scene.CreateObject("LookCache");
    scratch.SetActive(false);
    for (const auto& block : library.blocks) {
        rt::GameObject& root = scratch.CreateChild(block->name);
        AddBlockLook(root, *block);
        for (const track::Piece& piece : block->pieces) {
            // Coins and chefs share one mesh each, built with the start block.
            if (piece.kind == track::PieceKind::Coin || piece.kind == track::PieceKind::Chef)
                continue;
            AddPieceLook(root.CreateChild("Piece"), piece, *block);
        }
    }
    art::BuildAircraft(scratch.CreateChild("Aircraft"));
    scene.Destroy(scratch);
}

namespace {
// Spread over the layer's 160 degrees: two or three in a portrait view, six or seven wide.
constexpr int kSkyClouds = 11;
}  // namespace

void AddWorld(rt::Scene& scene, GameSceneRefs&) {
    auto& look = scene.system<rt::RenderSettings>();
    // Road blocks are laid about 80 units ahead of the runner, some 82 from the camera: that
    // far everything has faded into the sky behind it, so scenery never pops into view.
    look.farFadeStart = 52.0f;
    look.farFadeEnd = 80.0f;
    // Obstacles the runner has passed sweep by the camera when it changes lanes: they thin
    // out rather than show their insides where the near plane cuts them.
    look.nearFadeStart = 0.6f;
    look.nearFadeEnd = 1.8f;
    auto& sun = scene.CreateObject("Sun");
    sun.setLocalRotation(glm::quat(glm::radians(Vector3(50.0f, -30.0f, 0.0f))));
    sun.AddComponent<rt::Light>();
    scene.CreateObject("CurvedWorld").AddComponent<CurvedWorld>();
    // Clouds of their own, far beyond the fade: the road blocks' scenery reaches only as far
    // as the fade, and a cloud that near would show only where the camera cannot see it.
    auto& sky = scene.CreateObject("SkyClouds");
    for (int i = 0; i < kSkyClouds; ++i) art::BuildSkyCloud(sky.CreateChild("Cloud"));
    sky.AddComponent<CloudLayer>();
}

}  // namespace scenes
