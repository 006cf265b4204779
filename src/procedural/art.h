#pragma once
// The game's procedural low-poly art. Builders add render components and child objects to a
// given root (no colliders, no logic); the root's own placement is left to the caller.
// Meshes and materials are made once and shared; every function here is thread-safe.
#include <string>
#include <vector>

#include "platform/render.h"
#include "procedural/art_mesh.h"

namespace art {

// ---- Palette and environment ----

inline const glm::vec3 kSkyTop{0.30f, 0.60f, 0.98f};
inline const glm::vec3 kSkyHorizon{0.74f, 0.89f, 1.0f};

// Sky gradient and fog into the sky colour on the scene; curvature defaults if unset.
void ApplyEnvironment(rt::Scene& scene);
// Adds the sun (a directional light with soft ambient) to the object.
rt::Light& AddSunLight(rt::GameObject& obj);

// The shared lit material for vertex-coloured meshes.
rt::MaterialPtr VertexColorMaterial();

// ---- Characters ----

// Bone names of the chicken, in the order of its skinned mesh's bone list.
const std::vector<std::string>& ChickenBoneNames();
const std::vector<std::string>& ChefBoneNames();
// Bind-pose position of each chicken bone in model space, in ChickenBoneNames order.
const std::vector<Vector3>& ChickenBonePositions();

rt::MeshPtr ChickenMesh();
// Bones (Hips ... Foot_R) under `root` and a child "ChickenMesh" with the skinned renderer.
// The chicken faces +z with its feet at y = 0, about 1.05 units tall.
rt::SkinnedMeshRenderer& BuildChicken(rt::GameObject& root);
// The chicken as a ghost: pale blue, translucent, casting no shadow.
rt::SkinnedMeshRenderer& BuildGhostChicken(rt::GameObject& root);

rt::MeshPtr ChefMesh();
// Bones (Hips ... Leg_R) and a child "ChefMesh"; about 1.8 units tall, facing +z.
rt::SkinnedMeshRenderer& BuildChef(rt::GameObject& root);
// The chef at three times the size (the root's scale is set to 3).
rt::SkinnedMeshRenderer& BuildGiantChef(rt::GameObject& root);

// ---- Track ----

inline constexpr float kRoadBlockLength = 79.9f;
inline constexpr int kRoadBlockVariants = 3;
// A road block centred on the root, kRoadBlockLength long along z: three lanes with markings,
// kerbs, pavements, grass, trees, bushes, fences, houses and a wind generator (child
// "WindGenerator" whose child "Rotor" turns about its own y axis).
// A block laid along the road (the root not turned) is seen only from behind, by the runner's
// camera, and leaves out the faces turned along +z; a turned one keeps them.
void BuildRoadBlock(rt::GameObject& root, int variant);
// The road of a block, made once: seen only from behind when `alongTheRoad`.
rt::MeshPtr RoadBlockMesh(int variant, bool alongTheRoad);

// Coins: child 0 "CoinModel" is the upright gold disc (spin it about its own y axis).
void BuildCoin(rt::GameObject& root);
// Obstacles one lane wide (about 1.8 units), standing on the root, facing -z (the runner).
void BuildLowObstacle(rt::GameObject& root);   // a barrier, top at 0.6: jump over it
void BuildHighObstacle(rt::GameObject& root);  // a bar from 0.85 to 1.6 on posts: slide under
void BuildFullObstacle(rt::GameObject& root, int variant = 0);  // 2.2 high: 0 crates, 1 van
// A hedge on a stone footing along z, `length` long, standing on the root; like a road block,
// seen from behind when not turned.
void BuildWall(rt::GameObject& root, float length, float height = 2.0f, float thickness = 0.4f);

inline constexpr int kCarColors = 5;
struct CarMaterials {
    rt::MaterialPtr plain;
    rt::MaterialPtr lightsOn;  // the headlights and brake lights glow
};
// A car facing +z with its MeshRenderer on the root (material: plain).
CarMaterials BuildCar(rt::GameObject& root, int colorIndex);

// ---- Pick-ups and effects ----

// Child 0 "Rockets" (spin about its y axis) and child 1 "SunShine" (a ray disc in its xy plane,
// spin about its z axis).
void BuildRocketPickup(rt::GameObject& root);
// The pack worn on the chicken's back, for a root at the runner's origin:
// "RocketPack" root > child 0 "Body" > child 1 "Nozzles" > "Nozzle_L" / "Nozzle_R", each with a
// flame particle system below it (stopped until played).
void BuildRocketPack(rt::GameObject& root);
// Parts of the pack for a tree made elsewhere: the tanks and straps on a "Body" placed on the
// chicken's back, and a nozzle with its flame (a child "Flame"; a flame already on the nozzle
// or that child is restyled instead).
void AddRocketPackBody(rt::GameObject& body);
rt::ParticleSystem& AddRocketFlame(rt::GameObject& nozzle);
// Stars circling the root (place it over the chicken's head, about 1.1 up); they play while
// the root is active.
void BuildDizzyStars(rt::GameObject& root);
// A burst of sparkles on the root (play it on a coin pick-up).
rt::ParticleSystem& BuildCoinFlash(rt::GameObject& root);

// ---- Scenery ----

// A propeller plane flying along its own +x axis: child 0 "Body", child 1 "Propeller" (spin
// about its own x axis).
void BuildAircraft(rt::GameObject& root);
// A wind generator tower on the root; child "Rotor" at the hub turns about its own y axis.
void BuildWindGenerator(rt::GameObject& root);
// A soft cloud of the far sky, one unit wide with its flat base about the root, facing -z. Never
// bent, fogged or faded with distance; every cloud shares one mesh and material, so a sky of
// them is one draw.
rt::MeshRenderer& BuildSkyCloud(rt::GameObject& root);

// A scene to look at: the chicken on the road with obstacles, coins, a car and a chef, a
// camera behind and above it, sun, sky and fog.
void BuildRenderDemo(rt::Scene& scene);

}  // namespace art
