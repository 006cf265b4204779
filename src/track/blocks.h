#pragma once
// Track block templates: the text files under assets/blocks, their parsed description, and the
// builder that turns a description into objects with colliders (visuals come from hooks).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"
#include "platform/object.h"
#include "platform/physics.h"

class RoadSpawner;
class Obs;
class CoinSpawner;
class PlayerMovement;

namespace track {

// Sizes of the pieces (scene units). Lane pieces are centred on their lane and row.
inline constexpr float kLaneWidth = 1.7f;
inline constexpr float kLowHeight = 0.6f, kLowDepth = 0.4f;
inline constexpr float kHighBottom = 0.85f, kHighTop = 1.6f, kHighDepth = 0.3f;
inline constexpr float kFullHeight = 2.5f, kFullDepth = 1.5f;
inline constexpr float kCarHeight = 1.4f, kCarLength = 3.6f;
inline constexpr float kWallThickness = 0.3f, kWallHeight = 2.0f;
inline constexpr float kCoinRadius = 0.45f;
inline constexpr float kRocketRadius = 0.6f, kRocketHeight = 0.9f;
inline constexpr float kRoadWidth = 10.0f, kRoadThickness = 1.0f;
inline constexpr float kCeilingY = 9.0f, kCeilingThickness = 0.2f, kCeilingWidth = 12.0f;
inline constexpr float kGroundCoinHeight = 0.6f;
inline constexpr float kFlightCoinHeight = 8.1f;  // the runner flies with its feet near 7.4
// The chef's trigger volume: across the road, this far ahead of the chef towards the runner.
inline constexpr float kChefTriggerAhead = 12.0f;
inline constexpr float kChefTriggerDepth = 2.0f;
inline constexpr float kChefTriggerWidth = 6.6f;
// The chef's own body: a solid on the obstacle layer, and a slightly larger touch volume.
inline constexpr float kChefWidth = 1.0f, kChefHeight = 1.9f, kChefDepth = 0.8f;
inline constexpr float kTouchMargin = 0.1f;
// A car's release trigger: across the road, this deep and high.
inline constexpr float kReleaseDepth = 1.0f, kReleaseHeight = 4.0f;
inline constexpr float kBlockLength = 79.9f;
inline constexpr float kCoinBlockLength = 40.0f;
// Wall columns sit beside and between the lanes.
inline constexpr float kWallX[4] = {-3.0f, -1.0f, 1.0f, 3.0f};

enum class PieceKind : uint8_t {
    Road,
    Ceiling,
    Low,
    High,
    Full,
    Car,
    Wall,
    Coin,
    Rocket,
    Chef,
    CarRelease
};
const char* PieceName(PieceKind kind);

// One object of a block: where it stands, its collider, layer and tag.
struct Piece {
    PieceKind kind = PieceKind::Road;
    Vector3 position{0.0f};   // block-local origin of the piece (lane x, ground or coin height, z)
    rt::ColliderShape shape;  // relative to position
    bool trigger = false;
    int layer = layers::kDefault;
    const char* tag = tags::kUntagged;
    int lane = -1;  // 0..2 for lane pieces, -1 otherwise
    char leap = 0;  // chefs: 'l', 'r' or 'u'
    // Cars: speed along world z once let go (negative: toward the runner; 0: parked), and the
    // block-local z of the front of their release trigger.
    float speed = 0.0f;
    float releaseZ = 0.0f;
    // Release triggers: index of their car among the block's pieces, which is also the car's
    // child index under the block's root.
    int car = -1;

    float MinZ() const;  // block-local extent of the collider along z
    float MaxZ() const;
    float MinY() const;
    float MaxY() const;
    float MinX() const;
    float MaxX() const;
};

// road: RoadSpawner templates; start: the obstacle spawner's start block; obstacle: Obs
// templates; flight: Obs flight template; coins: CoinSpawner templates; empty: its empty block.
enum class BlockKind : uint8_t { Road, Start, Obstacle, Flight, Coins, Empty };
const char* BlockKindName(BlockKind kind);

struct BlockData {
    std::string name;
    BlockKind kind = BlockKind::Obstacle;
    float length = kBlockLength;  // spans -length/2 .. +length/2 about the origin
    int variant = 0;              // scenery variant for the art
    std::vector<Piece> pieces;

    float MaxZ() const;  // furthest reach ahead of the origin (-inf when empty)
    float MinZ() const;
};

// Parses one block's text. On failure returns false and sets `error` to "line N: why".
bool ParseBlock(std::string_view text, std::string_view name, BlockData& out, std::string& error);
// Reads and parses a file (a regular file of at most 1 MiB, a UTF-8 byte-order mark allowed);
// the block is named after the file's stem.
bool LoadBlockFile(const std::string& path, BlockData& out, std::string& error);

struct BlockLibrary {
    std::vector<std::shared_ptr<const BlockData>> blocks;  // by file name
    std::vector<std::string> errors;                       // one line per file left out

    std::vector<std::shared_ptr<const BlockData>> OfKind(BlockKind kind) const;
    std::shared_ptr<const BlockData> Find(std::string_view name) const;
};

// Every *.txt in the folder; a file that fails is left out, in `errors` at every load and on
// stderr once per process.
BlockLibrary LoadBlockLibrary(const std::string& dir);
// The blocks folder of the game's assets.
std::string DefaultBlockDir();

// Visual and behaviour hooks the scene code supplies; both may be empty. They may run on a
// scene loader thread.
struct BlockHooks {
    // Called for each piece object after its collider is made.
    std::function<void(rt::GameObject& obj, const Piece& piece, const BlockData& block)> piece;
    // Called once per block after its pieces (scenery of the whole block).
    std::function<void(rt::GameObject& root, const BlockData& block)> block;
};

// Adds the block's pieces as children of `root`: each with its layer, tag, collider and the
// children its components expect (coin: 0 "CoinModel"; rocket: 0 "Rockets", 1 "SunShine";
// chef: 0 "Cook" with its body and touch volume; car: a touch volume beside its solid; a
// driving car faces the way it drives).
void BuildBlock(rt::GameObject& root, const BlockData& data, const BlockHooks& hooks);
rt::Prefab MakePrefab(std::shared_ptr<const BlockData> data, const BlockHooks& hooks);
std::vector<rt::Prefab> MakePrefabs(const BlockLibrary& library, BlockKind kind,
                                    const BlockHooks& hooks);

// The three spawners of a game scene, each on its own root object.
struct Track {
    RoadSpawner* road = nullptr;
    Obs* obstacles = nullptr;
    CoinSpawner* coins = nullptr;
};

struct TrackOptions {
    float startZ = 0.0f;             // origin of the start blocks
    bool coinSpawnerActive = false;  // the runner switches it on for each flight
};

// Makes the objects "RoadSpawner", "Obs" and "CoinSpawner" with their templates from the
// library and their start blocks (children of them) at z = startZ. When `runner` is given its
// obsSpawner and coinSpawner are set; `runnerObject` is watched by all three.
Track BuildTrack(rt::Scene& scene, const BlockLibrary& library, const BlockHooks& hooks,
                 rt::GameObject* runnerObject, PlayerMovement* runner,
                 const TrackOptions& options = {});
// Lays every template of the spawners once under an inactive root that goes at the end of the
// first frame: their objects, components and lists then wait in the recycled storage, and the
// blocks laid in play take it from there instead of from the heap.
void WarmBlockStorage(rt::Scene& scene, const Track& track);

}  // namespace track
