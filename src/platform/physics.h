#pragma once
// Collision queries, trigger volumes and the character body (collision detection only, no
// rigid-body dynamics). One PhysicsWorld per scene: `scene.system<rt::PhysicsWorld>()`.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/types.h"
#include "platform/object.h"
#include "platform/scene.h"

class btCollisionObject;
class btConvexShape;
class btConvexHullShape;

namespace rt {

class PhysicsWorld;
class CharacterBody;

// Every layer; layers are 0..31, their meaning is scene data.
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

inline bool LayerInMask(int layer, uint32_t mask) {
    return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0;
}

struct RayHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    float distance = 0.0f;
};

// A collider that a character body ran into during Move.
struct BumpHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Vector3 point{0.0f};
    Vector3 normal{0.0f};         // surface normal at the contact, pointing at the body
    Vector3 moveDirection{0.0f};  // unit direction of the motion that hit
    float moveLength = 0.0f;      // distance travelled in this move before the hit
};

// Shape of a collider in its object's own axes; scaled by the object's world (lossy) scale.
struct ColliderShape {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vector3 center{0.0f};
    Vector3 size{1.0f};   // box: full extents
    float radius = 0.5f;  // sphere, capsule
    float height = 2.0f;  // capsule: total length along its own y, caps included

    static ColliderShape Box(const Vector3& center, const Vector3& size);
    static ColliderShape Sphere(const Vector3& center, float radius);
    static ColliderShape Capsule(const Vector3& center, float radius, float height);
};

// Names one stay of a collider in the world; stale once the collider leaves it.
struct ColliderRef {
    int32_t slot = -1;
    uint64_t stamp = 0;
    bool operator==(const ColliderRef& o) const { return slot == o.slot && stamp == o.stamp; }
};

// A box, sphere or capsule on the object's layer, placed by the object's world placement.
// It is in the world while its object is active in the hierarchy and it is enabled.
// Placement is re-read only after the object moved: at the start of each frame for all
// colliders, and before each query for those that moved within the last half second.
class Collider : public Component {
public:
    explicit Collider(const ColliderShape& shape = {}, bool trigger = false);
    ~Collider() override;

    // Triggers are not solid: rays and bodies pass through; bodies entering them raise events.
    bool isTrigger = false;

    const ColliderShape& shape() const { return shape_; }
    void setShape(const ColliderShape& s);
    bool inWorld() const { return inWorld_; }
    PhysicsWorld* world() const { return world_; }

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class CharacterBody;
    void Detach();

    ColliderShape shape_;
    bool isBody_ = false;
    bool inWorld_ = false;
    bool shapeDirty_ = true;
    PhysicsWorld* world_ = nullptr;
    int32_t slot_ = -1;        // in the world's table, while attached
    int32_t listIndex_ = -1;   // in the world's list of colliders in the world
    int32_t moverIndex_ = -1;  // in the world's list of recently moved colliders
    uint64_t stamp_ = 0;       // unique per stay in the world
    uint64_t syncedVersion_ = 0;
    uint64_t lastMovedFrame_ = 0;
    Vector3 syncedScale_{0.0f};
    glm::mat4 syncedMatrix_{0.0f};  // the object's world placement when last synced
    Quaternion syncedRotation_{0.0f, 0.0f, 0.0f, 0.0f};
    std::unique_ptr<btCollisionObject> btObject_;
    std::unique_ptr<btConvexShape> btShape_;
};

// A capsule moved by displacement: it slides along solid colliders, never ends a move inside
// one, reports what it ran into and notices the triggers it enters. Its capsule stands upright
// at the object's position + center (world axes); the object's position is the foot point.
// The body is itself the collider that triggers and rays see. Colliders on the body's own
// object and below it are ignored by the body.
class CharacterBody : public Collider {
public:
    enum Flags : uint8_t { kNone = 0, kSides = 1, kAbove = 2, kBelow = 4 };

    CharacterBody();
    ~CharacterBody() override;

    float radius = 0.5f;
    float height = 2.0f;  // total, caps included (a sphere when under 2 * radius)
    Vector3 center{0.0f, 1.0f, 0.0f};
    float skinWidth = 0.01f;              // gap kept to the surfaces the body rests against
    float stepOffset = 0.3f;              // highest ledge a grounded body steps up onto
    float slopeLimit = 45.0f;             // steepest walkable surface, degrees from level
    uint32_t collisionMask = kAllLayers;  // layers of the solid colliders the body meets

    // Collides and slides; bump events reach the object's components during the move.
    // No effect while the body is not in the world.
    void Move(const Vector3& displacement);
    // The last move ended on walkable ground.
    bool isGrounded() const { return grounded_; }
    // What the last move touched (Flags bits).
    uint8_t collisionFlags() const { return flags_; }

private:
    friend class PhysicsWorld;
    struct Hit;
    bool SyncShape();
    bool ShapeChanged() const {
        return radius != syncedRadius_ || height != syncedHeight_ || center != syncedCenter_;
    }
    Vector3 CapsuleCenter() const;
    bool Sweep(const Vector3& from, const Vector3& motion, Hit& hit) const;
    bool TryStep(Vector3& c, const Vector3& horizontal, float minWalkY);
    void Depenetrate(Vector3& c, float minWalkY, bool& pushedUp);
    void CollectSweptTriggers();
    void Bump(const Hit& hit, const Vector3& dir, float travelled);
    // Moves the capsule centre `c` by `displacement`, sliding along what it meets.
    void Slide(Vector3& c, const Vector3& displacement, float minWalkY, bool wasGrounded);
    // Moves `c` along `dir` to a skin short of the surface hit; returns how far it went.
    float StopShort(Vector3& c, const Vector3& dir, float len, const Hit& hit, bool walkable);
    // Grounds the body on walkable ground just below `c` and settles `c` onto it.
    void SettleOnGround(Vector3& c, float minWalkY, bool pushedUp);
    // Puts the object and the collision object where the capsule centre `c` ended.
    void PlaceAt(const Vector3& c);

    bool grounded_ = false;
    uint8_t flags_ = kNone;
    float syncedRadius_ = -1.0f;
    float syncedHeight_ = -1.0f;
    Vector3 syncedCenter_{0.0f};
    std::vector<Vector3> path_;          // capsule centres along the last move
    std::vector<ColliderRef> overlaps_;  // triggers overlapped as of the last dispatch
    std::vector<ColliderRef> touched_;   // triggers touched by moves since then
    std::unique_ptr<btConvexHullShape> sweptShape_;
};

// The scene's collision world.
class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Closest solid collider on a layer of the mask along the ray; a collider the ray starts
    // inside is not reported. `dir` need not be unit length.
    bool Raycast(const Vector3& origin, const Vector3& dir, float maxDistance, uint32_t layerMask,
                 RayHit* hit = nullptr);

    // Brings the placement of every moved collider up to date now.
    void SyncTransforms();
    // Syncs moved colliders and delivers the trigger events found since the last call.
    void DispatchEvents() override;

    Scene& scene() const { return scene_; }
    // Colliders in the world now (bodies included).
    size_t colliderCount() const { return inWorld_.size(); }
    // The collider named by a reference, or null once it has left the world.
    Collider* Resolve(const ColliderRef& ref) const;

private:
    friend class Collider;
    friend class CharacterBody;
    struct Impl;
    struct TriggerEvent {
        ColliderRef body;
        ColliderRef trigger;
    };

    void Attach(Collider& c);
    void Detach(Collider& c);
    void Enter(Collider& c);
    void Leave(Collider& c);
    void Sync(Collider& c);
    void RebuildShape(Collider& c, const Vector3& scale);
    void NoteMoved(Collider& c);
    void DropMover(Collider& c);
    void SyncRecent();
    void FindOverlaps(CharacterBody& body, std::vector<ColliderRef>& out);
    static ColliderRef RefOf(const Collider& c) { return {c.slot_, c.stamp_}; }

    Scene& scene_;
    std::unique_ptr<Impl> impl_;
    std::vector<Collider*> slots_;  // attached colliders by slot; null when free
    std::vector<int32_t> freeSlots_;
    std::vector<Collider*> inWorld_;
    std::vector<Collider*> movers_;
    std::vector<CharacterBody*> bodies_;
    std::vector<TriggerEvent> events_;
    std::vector<TriggerEvent> delivering_;  // the copy being delivered
    std::vector<ColliderRef> scratch_;
    uint64_t frame_ = 0;
    uint64_t nextStamp_ = 1;
    int treeChanges_ = 0;
    // The scene's placement count when every mover was last in step with its object.
    uint64_t moversInStep_ = ~uint64_t{0};
};

}  // namespace rt
