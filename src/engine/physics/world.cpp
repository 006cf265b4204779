// Colliders, ray casts, trigger events and the character body on Bullet's collision module.
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/check.h"
#include "common/same_bits.h"
#include "engine/physics/block_cache.h"
#include "platform/physics.h"

namespace rt {

namespace {

constexpr float kMinMove = 1e-5f;
constexpr int kMoveIterations = 4;
constexpr int kDepenetrationPasses = 4;
// Overlaps shallower than this count as touching when the body's position is settled.
constexpr float kPenetrationSlop = 1e-4f;
// Extra reach of the downward ground probe, beyond the skin.
constexpr float kGroundProbe = 0.01f;
// A box's rounded edges: keeps the narrow phase stable without visibly rounding obstacles.
constexpr float kBoxMargin = 0.01f;
// Colliders that have not moved for this many frames leave the per-query sync list.
constexpr uint64_t kMoverFrames = 30;
constexpr float kMaxRayLength = 1e6f;
// Colliders added or removed before the broadphase tree is rebuilt.
constexpr int kRebuildChanges = 16;
// Margin of the neighbourhood whose broadphase leaves are kept for the queries that follow.
constexpr float kNearPad = 1.0f;
// Colliders a scene holds at once, to reserve room for: lists and Bullet's storage.
constexpr size_t kRoomColliders = 512;

btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vector3 ToGlm(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}

// Only the three lanes Bullet uses count: it does not keep the fourth in step.
bool SameXyz(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a.x(), &b.x(), 3 * sizeof(btScalar)) == 0;
}

// Bit for bit, so that a sign of zero or a NaN never passes for unchanged.
bool SameTransform(const btTransform& a, const btTransform& b) {
    const btMatrix3x3 &ma = a.getBasis(), &mb = b.getBasis();
    return SameXyz(a.getOrigin(), b.getOrigin()) && SameXyz(ma[0], mb[0]) &&
           SameXyz(ma[1], mb[1]) && SameXyz(ma[2], mb[2]);
}

btTransform Translation(const Vector3& p) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(ToBt(p));
    return t;
}

Collider* ColliderOf(const btCollisionObject* o) {
    return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}

Collider* ColliderOf(const btBroadphaseProxy* p) {
    return p ? ColliderOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

// True when `o` is `root` or lies below it.
bool InSubtree(const GameObject* o, const GameObject* root) {
    for (; o != nullptr; o = o->parent())
        if (o == root) return true;
    return false;
}

// Gap between two convex shapes, margins included (negative: overlapping by that much), and
// the unit direction that moves `a` away from `b`. False when the narrow phase gives up.
bool Separation(const btConvexShape* a, const btTransform& taw, const btConvexShape* b,
                const btTransform& tbw, float& gap, btVector3* away) {
    // Relative to a's origin, for precision far from the world origin.
    btTransform ta = taw, tb = tbw;
    ta.setOrigin(btVector3(0, 0, 0));
    tb.setOrigin(tbw.getOrigin() - taw.getOrigin());
    btVector3 guess = ta.getOrigin() - tb.getOrigin();
    if (guess.length2() < 1e-12f) guess.setValue(0, 1, 0);
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r) && r.distance > 1e-5f) {
        gap = r.distance - a->getMargin() - b->getMargin();
        if (away) *away = (r.witnesses[0] - r.witnesses[1]) / r.distance;
        return true;
    }
    // The inner shapes overlap: the penetration solver gives the way out.
    if (btGjkEpaSolver2::Penetration(a, ta, b, tb, guess, r, true)) {
        const btVector3 out = r.witnesses[1] - r.witnesses[0];
        const float depth = out.length();
        gap = -depth;
        if (away) *away = depth > 1e-6f ? out / depth : btVector3(0, 1, 0);
        return true;
    }
    return false;
}

bool Overlaps(const btConvexShape* a, const btTransform& taw, const btConvexShape* b,
              const btTransform& tbw) {
    btTransform ta = taw, tb = tbw;
    ta.setOrigin(btVector3(0, 0, 0));
    tb.setOrigin(tbw.getOrigin() - taw.getOrigin());
    btVector3 guess = ta.getOrigin() - tb.getOrigin();
    if (guess.length2() < 1e-12f) guess.setValue(0, 1, 0);
    btGjkEpaSolver2::sResults r;
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r))
        return r.distance - a->getMargin() - b->getMargin() <= 0.0f;
    if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    float gap = 0.0f;
    return Separation(a, ta, b, tb, gap, nullptr) && gap <= 0.0f;
}

// Exact ray tests in the shape's own frame; `o` and `d` are local, `d` unit length.
// A ray starting inside the shape reports nothing.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float maxT, float& t,
            btVector3& n) {
    if (std::fabs(o.x()) < h.x() && std::fabs(o.y()) < h.y() && std::fabs(o.z()) < h.z())
        return false;
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv;
        float t2 = (h[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = d[i] > 0.0f ? -1.0f : 1.0f;
        }
        tmax = std::min(tmax, t2);
    }
    if (axis < 0 || tmin < 0.0f || tmin > tmax || tmin > maxT) return false;
    t = tmin;
    n.setValue(0, 0, 0);
    n[axis] = sign;
    return true;
}

// Entry time of a ray starting outside a sphere.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float& t) {
    const btVector3 oc = o - c;
    const float b = oc.dot(d);
    const float cc = oc.length2() - r * r;
    const float disc = b * b - cc;
    if (disc < 0.0f) return false;
    const float tt = -b - std::sqrt(disc);
    if (tt < 0.0f) return false;
    t = tt;
    return true;
}

bool RaySphereShape(const btVector3& o, const btVector3& d, float r, float maxT, float& t,
                    btVector3& n) {
    if (o.length2() < r * r) return false;
    if (!RaySphere(o, d, btVector3(0, 0, 0), r, t) || t > maxT) return false;
    n = (o + d * t).normalized();
    return true;
}

// Capsule along local y: segment from -hh to +hh, radius r.
bool RayCapsule(const btVector3& o, const btVector3& d, float r, float hh, float maxT, float& t,
                btVector3& n) {
    const float oy = std::clamp(o.y(), -hh, hh);
    if ((o - btVector3(0, oy, 0)).length2() < r * r) return false;
    float best = std::numeric_limits<float>::infinity();
    // The side of the cylinder; its flat ends lie inside the caps.
    const float a = d.x() * d.x() + d.z() * d.z();
    if (a > 1e-12f) {
        const float b = o.x() * d.x() + o.z() * d.z();
        const float cc = o.x() * o.x() + o.z() * o.z() - r * r;
        const float disc = b * b - a * cc;
        if (disc >= 0.0f) {
            const float tt = (-b - std::sqrt(disc)) / a;
            const float y = o.y() + tt * d.y();
            if (tt >= 0.0f && y >= -hh && y <= hh) best = tt;
        }
    }
    for (float cy : {-hh, hh}) {
        float tt = 0.0f;
        if (RaySphere(o, d, btVector3(0, cy, 0), r, tt) && tt < best) best = tt;
    }
    if (!(best <= maxT)) return false;
    t = best;
    const btVector3 p = o + d * t;
    n = (p - btVector3(0, std::clamp(p.y(), -hh, hh), 0)).normalized();
    return true;
}

bool RayShape(const btCollisionObject& obj, const btVector3& origin, const btVector3& dir,
              float maxT, float& t, btVector3& normal) {
    const btTransform& tr = obj.getWorldTransform();
    const btMatrix3x3& basis = tr.getBasis();
    const btVector3 o = basis.transpose() * (origin - tr.getOrigin());
    const btVector3 d = basis.transpose() * dir;
    const btCollisionShape* s = obj.getCollisionShape();
    btVector3 n;
    bool hit = false;
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            hit = RayBox(o, d, static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin(), maxT,
                         t, n);
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            hit =
                RaySphereShape(o, d, static_cast<const btSphereShape*>(s)->getRadius(), maxT, t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            hit = RayCapsule(o, d, c->getRadius(), c->getHalfHeight(), maxT, t, n);
            break;
        }
        default:
            break;
    }
    if (hit) normal = basis * n;
    return hit;
}

// The closest solid hit so far of a ray, tested against one collider at a time.
struct RayCallback {
    RayCallback(const btVector3& o, const btVector3& d, float maxT, uint32_t mask)
        : origin(o), dir(d), best(maxT), layerMask(mask) {}
    void Test(const btCollisionObject& obj) {
        Collider* c = ColliderOf(&obj);
        if (c == nullptr || c->isTrigger || !LayerInMask(c->gameObject().layer(), layerMask))
            return;
        float t = 0.0f;
        btVector3 n;
        if (RayShape(obj, origin, dir, best, t, n) && (hit == nullptr || t < best)) {
            best = t;
            hit = c;
            normal = n;
        }
    }
    btVector3 origin, dir;
    float best;
    uint32_t layerMask;
    Collider* hit = nullptr;
    btVector3 normal{0, 0, 0};
};

}  // namespace

// ---- shapes ----

ColliderShape ColliderShape::Box(const Vector3& center, const Vector3& size) {
    ColliderShape s;
    s.kind = Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

ColliderShape ColliderShape::Sphere(const Vector3& center, float radius) {
    ColliderShape s;
    s.kind = Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

ColliderShape ColliderShape::Capsule(const Vector3& center, float radius, float height) {
    ColliderShape s;
    s.kind = Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    return s;
}

// ---- world ----

struct PhysicsWorld::Impl {
    static btDefaultCollisionConstructionInfo SmallPools() {
        // Only queries run here: no contact manifolds or pair algorithms are kept.
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 16;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
        return info;
    }
    Impl() {
        broadphase.m_deferedcollide = true;
        world.getCollisionObjectArray().reserve(kRoomColliders);
        ReserveBulletRoom();
    }

    // Room in Bullet's storage for kRoomColliders more colliders than are alive now, each an
    // object, a shape, a proxy and two tree nodes (its leaf and an inner one), and a few
    // blocks of each size a tree rebuild's list of leaves takes (a body's swept shape shares
    // one): a scene is built and played without going to the heap.
    static void ReserveBulletRoom() {
        BlockCache& cache = BulletBlockCache();
        cache.Reserve(sizeof(btCollisionObject), kRoomColliders);
        cache.Reserve(sizeof(btDbvtProxy), kRoomColliders);
        cache.Reserve(sizeof(btDbvtNode), 2 * kRoomColliders);
        for (size_t shape : {sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)})
            cache.Reserve(shape, kRoomColliders);
        const size_t leaves =
            BlockCache::ClassOf(kRoomColliders * sizeof(btDbvtNode*) + BlockCache::kHeader);
        for (size_t c = 0; c <= leaves; ++c)
            cache.Reserve(BlockCache::ClassBytes(c) - BlockCache::kHeader, 4);
    }

    // First: what the members below allocate comes from the block cache, and goes back there.
    struct UsesBlockCache {
        UsesBlockCache() { UseBlockCacheForBullet(); }
    } usesBlockCache;
    btDefaultCollisionConfiguration config{SmallPools()};
    btCollisionDispatcher dispatcher{&config};
    // No pair cache: nothing is simulated, so adding and removing stays a tree insert/remove.
    btNullPairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<Collider*> candidates;

    // The leaves of the tree around the last query, in the order the tree's walk visits them.
    // The walk is one fixed depth-first order that prunes whole subtrees, so the leaves that a
    // box inside this one meets are these, filtered, in the same order. Moving one leaf takes
    // it out and puts it back elsewhere without reordering the others.
    struct NearLeaf {
        Collider* collider;
        const btCollisionObject* object;
        const btDbvtNode* node;
    };
    std::vector<NearLeaf> near;
    btDbvtVolume nearBox;
    bool nearValid = false;
    const btCollisionObject* nearMoved = nullptr;  // the one leaf moved since they were taken

    // After a change to the tree: `moved` is the one object whose leaf moved, or null for
    // anything else (leaves added, removed, the tree rebuilt).
    void TreeChanged(const btCollisionObject* moved) {
        if (!nearValid) return;
        if (moved != nullptr && (nearMoved == nullptr || nearMoved == moved))
            nearMoved = moved;
        else
            nearValid = false;
    }

    // The colliders whose broadphase leaves meet the box, as the broadphase's own box test
    // lists them; `ignore` is an object the caller skips anyway (left out here).
    void Candidates(const btVector3& lo, const btVector3& hi, const btCollisionObject* ignore,
                    std::vector<Collider*>& out) {
        const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        if (!nearValid || (nearMoved != nullptr && nearMoved != ignore) || !nearBox.Contain(box))
            TakeNear(box);
        out.clear();
        for (const NearLeaf& l : near)
            if (l.object != ignore && Intersect(l.node->volume, box)) out.push_back(l.collider);
    }

    void TakeNear(const btDbvtVolume& box) {
        const btVector3 pad(kNearPad, kNearPad, kNearPad);
        nearBox = btDbvtVolume::FromMM(box.Mins() - pad, box.Maxs() + pad);
        near.clear();
        struct Take : btDbvt::ICollide {
            explicit Take(std::vector<NearLeaf>& o) : out(o) {}
            void Process(const btDbvtNode* n) override {
                auto* proxy = static_cast<const btBroadphaseProxy*>(n->data);
                if (Collider* c = ColliderOf(proxy))
                    out.push_back(
                        {c, static_cast<const btCollisionObject*>(proxy->m_clientObject), n});
            }
            std::vector<NearLeaf>& out;
        } take(near);
        for (btDbvt& set : broadphase.m_sets) set.collideTV(set.m_root, nearBox, take);
        nearValid = true;
        nearMoved = nullptr;
    }
};

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
    // Room for a busy scene: colliders laid in play do not grow the lists.
    for (auto* list : {&slots_, &inWorld_, &movers_}) list->reserve(kRoomColliders);
    freeSlots_.reserve(kRoomColliders);
    bodies_.reserve(8);
    for (auto* list : {&events_, &delivering_}) list->reserve(64);
    scratch_.reserve(64);
    impl_->candidates.reserve(256);
    impl_->near.reserve(64);
}

PhysicsWorld::~PhysicsWorld() {
    // Colliders may outlive the world when a scene is torn down: cut them loose first.
    for (Collider* c : slots_) {
        if (c == nullptr) continue;
        if (c->inWorld_) impl_->world.removeCollisionObject(c->btObject_.get());
        c->inWorld_ = false;
        c->world_ = nullptr;
        c->slot_ = c->listIndex_ = c->moverIndex_ = -1;
        if (c->isBody_) {
            auto* b = static_cast<CharacterBody*>(c);
            b->overlaps_.clear();
            b->touched_.clear();
        }
    }
}

Collider* PhysicsWorld::Resolve(const ColliderRef& ref) const {
    COOPDASH_CHECK(ref.slot >= -1 && ref.slot < static_cast<int32_t>(slots_.size()),
                   "the collider reference names no slot of this world");
    if (ref.slot < 0 || ref.slot >= static_cast<int32_t>(slots_.size())) return nullptr;
    Collider* c = slots_[static_cast<size_t>(ref.slot)];
    return c != nullptr && c->inWorld_ && c->stamp_ == ref.stamp ? c : nullptr;
}

namespace {

// Takes `c` out of `list` in constant time: the last entry moves into its place and takes its
// index, and `c`'s index becomes -1.
void SwapRemove(std::vector<Collider*>& list, Collider& c, int32_t Collider::*index,
                const char* lost) {
    const auto i = static_cast<size_t>(c.*index);
    COOPDASH_CHECK(i < list.size() && list[i] == &c, lost);
    list[i] = list.back();
    list[i]->*index = c.*index;
    list.pop_back();
    c.*index = -1;
}

}  // namespace

void PhysicsWorld::Attach(Collider& c) {
    if (c.slot_ >= 0) return;
    if (!freeSlots_.empty()) {
        c.slot_ = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[static_cast<size_t>(c.slot_)] = &c;
    } else {
        c.slot_ = static_cast<int32_t>(slots_.size());
        slots_.push_back(&c);
    }
}

void PhysicsWorld::Detach(Collider& c) {
    Leave(c);
    if (c.slot_ < 0) return;
    COOPDASH_CHECK(slots_[static_cast<size_t>(c.slot_)] == &c,
                   "the collider's slot holds another collider");
    slots_[static_cast<size_t>(c.slot_)] = nullptr;
    freeSlots_.push_back(c.slot_);
    c.slot_ = -1;
}

void PhysicsWorld::Enter(Collider& c) {
    if (c.inWorld_ || c.slot_ < 0) return;
    c.stamp_ = nextStamp_++;
    Sync(c);
    impl_->world.addCollisionObject(c.btObject_.get());
    impl_->TreeChanged(nullptr);
    ++treeChanges_;
    c.inWorld_ = true;
    c.listIndex_ = static_cast<int32_t>(inWorld_.size());
    inWorld_.push_back(&c);
    // A collider placed right after it appears is still caught by this frame's queries.
    NoteMoved(c);
    if (c.isBody_) bodies_.push_back(static_cast<CharacterBody*>(&c));
}

void PhysicsWorld::Leave(Collider& c) {
    if (!c.inWorld_) return;
    impl_->world.removeCollisionObject(c.btObject_.get());
    impl_->TreeChanged(nullptr);
    ++treeChanges_;
    c.inWorld_ = false;
    SwapRemove(inWorld_, c, &Collider::listIndex_,
               "the collider is not where its index in the world's list says");
    DropMover(c);
    if (c.isBody_) {
        auto* b = static_cast<CharacterBody*>(&c);
        bodies_.erase(std::find(bodies_.begin(), bodies_.end(), b));
        b->overlaps_.clear();
        b->touched_.clear();
    }
}

void PhysicsWorld::NoteMoved(Collider& c) {
    c.lastMovedFrame_ = frame_;
    if (c.moverIndex_ >= 0) return;
    c.moverIndex_ = static_cast<int32_t>(movers_.size());
    movers_.push_back(&c);
}

void PhysicsWorld::DropMover(Collider& c) {
    if (c.moverIndex_ < 0) return;
    SwapRemove(movers_, c, &Collider::moverIndex_,
               "the collider is not where its index in the movers' list says");
}

void PhysicsWorld::RebuildShape(Collider& c, const Vector3& scale) {
    const ColliderShape& s = c.shape_;
    const Vector3 a = glm::abs(scale);
    std::unique_ptr<btConvexShape> shape;
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            const Vector3 half = glm::max(glm::abs(s.size) * a * 0.5f, Vector3(1e-4f));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            const float smallest = std::min({half.x, half.y, half.z});
            box->setMargin(std::min(kBoxMargin, 0.5f * smallest));
            shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere:
            shape = std::make_unique<btSphereShape>(
                std::max(std::fabs(s.radius) * std::max({a.x, a.y, a.z}), 1e-4f));
            break;
        case ColliderShape::Kind::Capsule: {
            const float r = std::max(std::fabs(s.radius) * std::max(a.x, a.z), 1e-4f);
            const float h = std::fabs(s.height) * a.y;
            shape = std::make_unique<btCapsuleShape>(r, std::max(h - 2.0f * r, 0.0f));
            break;
        }
    }
    c.btObject_->setCollisionShape(shape.get());
    c.btShape_ = std::move(shape);
    c.syncedScale_ = scale;
    c.shapeDirty_ = false;
}

void PhysicsWorld::Sync(Collider& c) {
    GameObject& o = c.gameObject();
    btTransform t;
    bool reshaped = false;
    if (c.isBody_) {
        auto& b = static_cast<CharacterBody&>(c);
        reshaped = b.SyncShape();
        b.syncedCenter_ = b.center;
        t = Translation(b.CapsuleCenter());
    } else {
        const glm::mat4& m = o.localToWorld();
        const Quaternion rotation = o.rotation();
        // Placed again exactly where it stood: nothing below would come out different.
        if (!c.shapeDirty_ && c.btShape_ && SameBits(m, c.syncedMatrix_) &&
            SameBits(rotation, c.syncedRotation_)) {
            c.syncedVersion_ = o.placementVersion();
            return;
        }
        c.syncedMatrix_ = m;
        c.syncedRotation_ = rotation;
        const Vector3 scale(glm::length(Vector3(m[0])), glm::length(Vector3(m[1])),
                            glm::length(Vector3(m[2])));
        if (c.shapeDirty_ || !c.btShape_ || scale != c.syncedScale_) {
            RebuildShape(c, scale);
            reshaped = true;
        }
        const Quaternion q = glm::normalize(rotation);
        t.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
        t.setOrigin(ToBt(Vector3(m * glm::vec4(c.shape_.center, 1.0f))));
    }
    c.syncedVersion_ = o.placementVersion();
    // Objects are often placed again where they stood (a parked car still steps by zero): the
    // broadphase box would come out the same, so the tree is left as it is.
    if (!reshaped && SameTransform(c.btObject_->getWorldTransform(), t)) return;
    c.btObject_->setWorldTransform(t);
    if (c.inWorld_) {
        impl_->world.updateSingleAabb(c.btObject_.get());
        impl_->TreeChanged(c.btObject_.get());
    }
}

void PhysicsWorld::SyncTransforms() {
    for (Collider* c : inWorld_) {
        if (c->gameObject().placementVersion() != c->syncedVersion_ || c->shapeDirty_) {
            Sync(*c);
            NoteMoved(*c);
        }
    }
    moversInStep_ = scene_.placementChanges();
    for (CharacterBody* b : bodies_)
        if (b->ShapeChanged()) Sync(*b);
    for (size_t i = movers_.size(); i-- > 0;)
        if (frame_ - movers_[i]->lastMovedFrame_ > kMoverFrames) DropMover(*movers_[i]);
}

void PhysicsWorld::SyncRecent() {
    // Queries come in runs with nothing placed between them: then every mover still stands
    // where it was last synced.
    if (scene_.placementChanges() != moversInStep_) {
        for (Collider* c : movers_) {
            if (c->gameObject().placementVersion() != c->syncedVersion_ || c->shapeDirty_) {
                Sync(*c);
                c->lastMovedFrame_ = frame_;
            }
        }
        moversInStep_ = scene_.placementChanges();
    }
    for (CharacterBody* b : bodies_)
        if (b->ShapeChanged() || b->gameObject().placementVersion() != b->syncedVersion_) Sync(*b);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                           uint32_t layerMask, RayHit* hit) {
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
    SyncRecent();
    const float maxT = std::min(maxDistance, kMaxRayLength);
    const btVector3 o = ToBt(origin);
    const btVector3 d = ToBt(dir / len);
    RayCallback cb(o, d, maxT, layerMask);
    // Every leaf whose box meets the segment's box, in the order of the broadphase's own ray
    // walk: a superset of the leaves the ray crosses, each tested exactly by the callback, for
    // far less than the ray walk's per-node slab tests (the game's rays are short feelers).
    const btVector3 end = o + d * maxT;
    btVector3 lo = o, hi = o;
    lo.setMin(end);
    hi.setMax(end);
    auto& cands = impl_->candidates;
    impl_->Candidates(lo, hi, nullptr, cands);
    for (Collider* c : cands) cb.Test(*c->btObject_);
    if (cb.hit == nullptr) return false;
    if (hit) {
        hit->collider = cb.hit;
        hit->gameObject = &cb.hit->gameObject();
        hit->distance = cb.best;
        hit->point = ToGlm(o + d * cb.best);
        hit->normal = ToGlm(cb.normal);
    }
    return true;
}

void PhysicsWorld::FindOverlaps(CharacterBody& body, std::vector<ColliderRef>& out) {
    btVector3 lo, hi;
    body.btObject_->getCollisionShape()->getAabb(body.btObject_->getWorldTransform(), lo, hi);
    auto& cands = impl_->candidates;
    impl_->Candidates(lo, hi, body.btObject_.get(), cands);
    const GameObject* self = &body.gameObject();
    for (Collider* c : cands) {
        if (!c->isTrigger || !c->inWorld_ || InSubtree(&c->gameObject(), self)) continue;
        if (Overlaps(body.btShape_.get(), body.btObject_->getWorldTransform(), c->btShape_.get(),
                     c->btObject_->getWorldTransform()))
            out.push_back(RefOf(*c));
    }
}

void PhysicsWorld::DispatchEvents() {
    ++frame_;
    SyncTransforms();
    // Leaves inserted one by one (a whole track block at once) make a lopsided tree that slows
    // every query; a top-down rebuild of a few hundred leaves takes tens of microseconds.
    const int leaves = impl_->broadphase.m_sets[0].m_leaves;
    if (treeChanges_ >= kRebuildChanges && treeChanges_ * 8 >= leaves) {
        impl_->broadphase.m_sets[0].optimizeTopDown(8);
        impl_->TreeChanged(nullptr);
        treeChanges_ = 0;
    }

    events_.clear();
    for (CharacterBody* b : bodies_) {
        scratch_.clear();
        FindOverlaps(*b, scratch_);
        for (const ColliderRef& r : b->touched_)
            if (Resolve(r) && std::find(scratch_.begin(), scratch_.end(), r) == scratch_.end())
                scratch_.push_back(r);
        for (const ColliderRef& r : scratch_)
            if (std::find(b->overlaps_.begin(), b->overlaps_.end(), r) == b->overlaps_.end())
                events_.push_back({RefOf(*b), r});
        b->overlaps_.assign(scratch_.begin(), scratch_.end());
        b->touched_.clear();
    }
    if (events_.empty()) return;
    // Handlers may move, deactivate or destroy anything: work from a copy and look each side up
    // again before every delivery.
    std::vector<TriggerEvent>& events = delivering_;
    events.assign(events_.begin(), events_.end());
    auto deliver = [](GameObject& to, Collider& other) {
        for (size_t i = 0; i < to.components().size(); ++i)
            to.components()[i]->OnTriggerEnter(other);
    };
    for (const TriggerEvent& e : events) {
        Collider* body = Resolve(e.body);
        Collider* trigger = Resolve(e.trigger);
        if (!body || !trigger) continue;
        deliver(body->gameObject(), *trigger);
        body = Resolve(e.body);
        trigger = Resolve(e.trigger);
        if (!body || !trigger) continue;
        deliver(trigger->gameObject(), *body);
    }
}

// ---- collider ----

Collider::Collider(const ColliderShape& shape, bool trigger)
    : Component(false), isTrigger(trigger), shape_(shape) {
    UseBlockCacheForBullet();
    btObject_ = std::make_unique<btCollisionObject>();
    btObject_->setUserPointer(this);
    btObject_->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

Collider::~Collider() {
    Detach();
}

void Collider::Detach() {
    if (world_ == nullptr) return;
    world_->Detach(*this);
    world_ = nullptr;
}

void Collider::setShape(const ColliderShape& s) {
    shape_ = s;
    shapeDirty_ = true;
    if (inWorld_) world_->Sync(*this);
}

void Collider::OnActivate() {
    if (!enabled()) return;
    if (world_ == nullptr) {
        world_ = &scene().system<PhysicsWorld>();
        world_->Attach(*this);
    }
    world_->Enter(*this);
}

void Collider::OnDeactivate() {
    if (world_) world_->Leave(*this);
}

void Collider::OnDestroy() {
    Detach();
}

// ---- character body ----

struct CharacterBody::Hit {
    Collider* collider = nullptr;
    float fraction = 1.0f;
    Vector3 normal{0.0f};
    Vector3 point{0.0f};
};

namespace {

// Time of impact of convex `a` translated by `dir` * [0, len] against convex `b`, by
// conservative advancement: each step moves `a` up to the plane that separates the two shapes
// (margins included), which it cannot cross without touching `b`. The normal comes from the
// inner shapes, so it stays well defined at contact. Touching while moving along or away is
// no hit: the gap between convex shapes along a straight path never shrinks again.
bool Cast(const btConvexShape* a, const btVector3& from, const btVector3& dir, float len,
          const btConvexShape* b, const btTransform& tb, float& toi, btVector3& normal,
          btVector3& point) {
    constexpr float kContact = 1e-4f;
    constexpr int kSteps = 16;
    const float margins = a->getMargin() + b->getMargin();
    // Work near the origin: far down the road, world coordinates keep few fractional bits.
    btTransform tbl = tb;
    tbl.setOrigin(tb.getOrigin() - from);
    float t = 0.0f;
    btVector3 guess = -tbl.getOrigin();
    for (int i = 0; i < kSteps; ++i) {
        btTransform ta;
        ta.setIdentity();
        ta.setOrigin(dir * t);
        if (guess.length2() < 1e-12f) guess.setValue(0, 1, 0);
        btGjkEpaSolver2::sResults r;
        btVector3 n;
        float gap = 0.0f;
        if (btGjkEpaSolver2::Distance(a, ta, b, tbl, guess, r) && r.distance > 1e-5f) {
            n = (r.witnesses[0] - r.witnesses[1]) / r.distance;
            gap = r.distance - margins;
            point = from + r.witnesses[1] + n * b->getMargin();
        } else {
            // Inner shapes overlap (only when starting deep inside): block motion further in.
            float depth = 0.0f;
            if (!Separation(a, ta, b, tbl, depth, &n)) return false;
            gap = depth;
            point = from + ta.getOrigin();
        }
        const float approach = -n.dot(dir);
        if (gap <= kContact) {
            if (approach <= 1e-4f) return false;
            toi = t;
            normal = n;
            return true;
        }
        if (approach <= 1e-6f) return false;
        t += gap / approach;
        if (t > len) return false;
        guess = n;
    }
    toi = t;
    normal = -dir;
    return true;
}

}  // namespace

CharacterBody::CharacterBody() : Collider(ColliderShape::Capsule({0, 1, 0}, 0.5f, 2.0f)) {
    isBody_ = true;
    // Room for a move's path and the triggers of a busy stretch: moving grows nothing.
    path_.reserve(32);
    overlaps_.reserve(32);
    touched_.reserve(32);
}

CharacterBody::~CharacterBody() = default;

Vector3 CharacterBody::CapsuleCenter() const {
    return gameObject().position() + center;
}

bool CharacterBody::SyncShape() {
    if (btShape_ && radius == syncedRadius_ && height == syncedHeight_) return false;
    const float r = std::max(radius, 1e-3f);
    const float cyl = std::max(height - 2.0f * r, 0.0f);
    auto shape = std::make_unique<btCapsuleShape>(r, cyl);
    btObject_->setCollisionShape(shape.get());
    btShape_ = std::move(shape);
    if (!sweptShape_) {
        sweptShape_ = std::make_unique<btConvexHullShape>();
        for (int i = 0; i < 4; ++i) sweptShape_->addPoint(btVector3(0, 0, 0), false);
    }
    sweptShape_->setMargin(r);
    shape_ = ColliderShape::Capsule(center, r, cyl + 2.0f * r);
    syncedRadius_ = radius;
    syncedHeight_ = height;
    shapeDirty_ = false;
    return true;
}

bool CharacterBody::Sweep(const Vector3& from, const Vector3& motion, Hit& hit) const {
    const float len = glm::length(motion);
    if (len < kMinMove) return false;
    const btVector3 o = ToBt(from);
    const btVector3 dir = ToBt(motion / len);
    btVector3 lo, hi, lo2, hi2;
    btShape_->getAabb(Translation(from), lo, hi);
    btShape_->getAabb(Translation(from + motion), lo2, hi2);
    lo.setMin(lo2);
    hi.setMax(hi2);
    auto& cands = world_->impl_->candidates;
    world_->impl_->Candidates(lo, hi, btObject_.get(), cands);
    const GameObject* self = &gameObject();
    float best = len;
    bool found = false;
    for (Collider* c : cands) {
        if (c->isTrigger || !c->inWorld_ || !LayerInMask(c->gameObject().layer(), collisionMask) ||
            InSubtree(&c->gameObject(), self))
            continue;
        float t = 0.0f;
        btVector3 n, p;
        if (Cast(btShape_.get(), o, dir, best, c->btShape_.get(), c->btObject_->getWorldTransform(),
                 t, n, p) &&
            (!found || t < best)) {
            found = true;
            best = t;
            hit.collider = c;
            hit.normal = ToGlm(n);
            hit.point = ToGlm(p);
        }
    }
    if (found) hit.fraction = best / len;
    return found;
}

void CharacterBody::Bump(const Hit& hit, const Vector3& dir, float travelled) {
    BumpHit b;
    b.collider = hit.collider;
    b.gameObject = &hit.collider->gameObject();
    b.point = hit.point;
    b.normal = hit.normal;
    b.moveDirection = dir;
    b.moveLength = travelled;
    GameObject& self = gameObject();
    for (size_t i = 0; i < self.components().size(); ++i) self.components()[i]->OnBump(b);
}

bool CharacterBody::TryStep(Vector3& c, const Vector3& horizontal, float minWalkY) {
    const float len = glm::length(horizontal);
    if (len < kMinMove) return false;
    const Vector3 dir = horizontal / len;
    Hit h;
    float up = stepOffset;
    if (Sweep(c, Vector3(0, up, 0), h)) up = std::max(h.fraction * up - skinWidth, 0.0f);
    if (up < kMinMove) return false;
    const Vector3 raised = c + Vector3(0, up, 0);
    Vector3 ahead = raised + horizontal;
    if (Sweep(raised, horizontal, h)) {
        const float cosA = std::max(-glm::dot(dir, h.normal), 0.1f);
        const float d = h.fraction * len - skinWidth / cosA;
        if (d < skinWidth) return false;  // still blocked: too high to step onto
        ahead = raised + dir * d;
    }
    const float drop = up + 2.0f * skinWidth;
    if (!Sweep(ahead, Vector3(0, -drop, 0), h) || h.normal.y < minWalkY) return false;
    path_.push_back(raised);
    path_.push_back(ahead);
    c = ahead - Vector3(0, std::max(h.fraction * drop - skinWidth, 0.0f), 0);
    path_.push_back(c);
    return true;
}

void CharacterBody::Depenetrate(Vector3& c, float minWalkY, bool& pushedUp) {
    auto& cands = world_->impl_->candidates;
    const GameObject* self = &gameObject();
    for (int pass = 0; pass < kDepenetrationPasses; ++pass) {
        btVector3 lo, hi;
        btShape_->getAabb(Translation(c), lo, hi);
        const btVector3 pad(skinWidth, skinWidth, skinWidth);
        world_->impl_->Candidates(lo - pad, hi + pad, btObject_.get(), cands);
        bool moved = false;
        for (Collider* o : cands) {
            if (o->isTrigger || !o->inWorld_ ||
                !LayerInMask(o->gameObject().layer(), collisionMask) ||
                InSubtree(&o->gameObject(), self))
                continue;
            // Boxes apart are shapes apart: nothing to push out of (the ground the body rests
            // on a skin above, most of all), and no narrow phase needed to say so.
            btVector3 olo, ohi;
            o->btShape_->getAabb(o->btObject_->getWorldTransform(), olo, ohi);
            if (!TestAabbAgainstAabb2(lo, hi, olo, ohi)) continue;
            float gap = 0.0f;
            btVector3 away;
            if (!Separation(btShape_.get(), Translation(c), o->btShape_.get(),
                            o->btObject_->getWorldTransform(), gap, &away) ||
                gap >= -kPenetrationSlop)
                continue;
            c += ToGlm(away) * (skinWidth - gap);
            if (away.y() >= minWalkY) pushedUp = true;
            moved = true;
        }
        if (!moved) break;
    }
}

void CharacterBody::CollectSweptTriggers() {
    if (path_.empty()) return;
    const float r = btShape_->getMargin();
    const float hh = static_cast<btCapsuleShape*>(btShape_.get())->getHalfHeight();
    Vector3 lo = path_[0], hi = path_[0];
    for (const Vector3& p : path_) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const Vector3 ext(r, r + hh, r);
    auto& cands = world_->impl_->candidates;
    world_->impl_->Candidates(ToBt(lo - ext), ToBt(hi + ext), btObject_.get(), cands);
    const GameObject* self = &gameObject();
    for (Collider* t : cands) {
        if (!t->isTrigger || !t->inWorld_ || InSubtree(&t->gameObject(), self)) continue;
        const ColliderRef ref = PhysicsWorld::RefOf(*t);
        if (std::find(touched_.begin(), touched_.end(), ref) != touched_.end()) continue;
        for (size_t i = 0; i + 1 < path_.size() || i == 0; ++i) {
            // The volume swept by the capsule along one straight piece of the path.
            const Vector3 a = path_[i];
            const Vector3 b = i + 1 < path_.size() ? path_[i + 1] : a;
            const Vector3 mid = 0.5f * (a + b);
            btVector3* pts = sweptShape_->getUnscaledPoints();
            pts[0] = ToBt(a - mid + Vector3(0, hh, 0));
            pts[1] = ToBt(a - mid - Vector3(0, hh, 0));
            pts[2] = ToBt(b - mid + Vector3(0, hh, 0));
            pts[3] = ToBt(b - mid - Vector3(0, hh, 0));
            sweptShape_->recalcLocalAabb();
            if (Overlaps(sweptShape_.get(), Translation(mid), t->btShape_.get(),
                         t->btObject_->getWorldTransform())) {
                touched_.push_back(ref);
                break;
            }
        }
    }
}

namespace {

// The plane a move slides along on a wall: sliding down it is fine; climbing it is not.
Vector3 WallPlane(const Vector3& normal, const Vector3& rest) {
    const Vector3 along = rest - normal * glm::dot(rest, normal);
    const Vector3 flat(normal.x, 0.0f, normal.z);
    if (along.y > 0.0f && glm::length(flat) > 1e-4f) return glm::normalize(flat);
    return normal;
}

// What is left of a move after sliding along `n`, pressed against the earlier planes: into a
// crease of two surfaces it slides along the crease; into a corner of three it stops.
Vector3 AlongCreases(Vector3 rest, const Vector3& n, const Vector3* planes, int planeCount) {
    for (int p = 0; p < planeCount; ++p) {
        if (glm::dot(rest, planes[p]) >= -1e-6f) continue;
        const Vector3 crease = glm::cross(planes[p], n);
        const float cl = glm::length(crease);
        if (cl < 1e-4f) return Vector3(0.0f);
        rest = crease / cl * glm::dot(rest, crease / cl);
        for (int q = 0; q < planeCount; ++q)
            if (q != p && glm::dot(rest, planes[q]) < -1e-6f) rest = Vector3(0.0f);
        return rest;
    }
    return rest;
}

}  // namespace

void CharacterBody::Move(const Vector3& displacement) {
    if (!inWorld_ || world_ == nullptr) return;
    world_->SyncRecent();
    const float minWalkY = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
    const bool wasGrounded = grounded_;
    grounded_ = false;
    flags_ = kNone;
    Vector3 c = CapsuleCenter();
    path_.clear();
    path_.push_back(c);
    Slide(c, displacement, minWalkY, wasGrounded);
    if (!inWorld_) {
        gameObject().setPosition(c - center);
        return;
    }
    bool pushedUp = false;
    Depenetrate(c, minWalkY, pushedUp);
    if (!grounded_ && displacement.y <= 0.0f) SettleOnGround(c, minWalkY, pushedUp);
    if (path_.back() != c) path_.push_back(c);
    PlaceAt(c);
    CollectSweptTriggers();
}

void CharacterBody::Slide(Vector3& c, const Vector3& displacement, float minWalkY,
                          bool wasGrounded) {
    Vector3 remaining = displacement;
    Vector3 planes[kMoveIterations];
    int planeCount = 0;
    float travelled = 0.0f;
    for (int iter = 0; iter < kMoveIterations && inWorld_; ++iter) {
        const float len = glm::length(remaining);
        if (len < kMinMove) break;
        const Vector3 dir = remaining / len;
        Hit hit;
        if (!Sweep(c, remaining, hit)) {
            c += remaining;
            travelled += len;
            path_.push_back(c);
            break;
        }
        const bool walkable = hit.normal.y >= minWalkY;
        const float advance = StopShort(c, dir, len, hit, walkable);
        travelled += advance;
        path_.push_back(c);
        Vector3 rest = dir * (len - advance);

        if (walkable) {
            flags_ |= kBelow;
            if (dir.y < 0.0f) grounded_ = true;
        } else {
            flags_ |= hit.normal.y < -0.5f ? kAbove : kSides;
        }
        Bump(hit, dir, travelled);
        if (!inWorld_) break;  // a bump handler took the body out of the world

        // Too steep to walk: a wall, unless it is a ledge low enough to step onto.
        const bool wall = !walkable && hit.normal.y > -0.01f;
        if (wall && stepOffset > 0.0f && (wasGrounded || grounded_) &&
            TryStep(c, Vector3(rest.x, 0.0f, rest.z), minWalkY)) {
            grounded_ = true;
            flags_ |= kBelow;
            break;
        }
        const Vector3 n = wall ? WallPlane(hit.normal, rest) : hit.normal;
        rest -= n * glm::dot(rest, n);
        rest = AlongCreases(rest, n, planes, planeCount);
        planes[planeCount++] = n;
        remaining = rest;
    }
}

// Stop short of the surface so that the skin is left between them. Walls and ceilings get the
// full skin (a glancing approach is topped up along the normal); ground that is closer already
// is left so, or the body would bob on it.
float CharacterBody::StopShort(Vector3& c, const Vector3& dir, float len, const Hit& hit,
                               bool walkable) {
    const float cosHit = -glm::dot(dir, hit.normal);
    const float hitDist = hit.fraction * len;
    const float advance = std::max(hitDist - skinWidth / std::max(cosHit, 0.1f), 0.0f);
    c += dir * advance;
    const float gap = (hitDist - advance) * cosHit;
    if (!walkable && gap < skinWidth) c += hit.normal * (skinWidth - gap);
    return advance;
}

// Ground just below counts, and the body settles onto it.
void CharacterBody::SettleOnGround(Vector3& c, float minWalkY, bool pushedUp) {
    const float reach = 2.0f * skinWidth + kGroundProbe;
    Hit h;
    if (pushedUp) {
        grounded_ = true;
        flags_ |= kBelow;
    } else if (Sweep(c, Vector3(0, -reach, 0), h) && h.normal.y >= minWalkY) {
        grounded_ = true;
        flags_ |= kBelow;
        const float drop = h.fraction * reach - skinWidth;
        if (drop > 0.0f) c.y -= drop;
    }
}

void CharacterBody::PlaceAt(const Vector3& c) {
    gameObject().setPosition(c - center);
    btObject_->setWorldTransform(Translation(c));
    world_->impl_->world.updateSingleAabb(btObject_.get());
    world_->impl_->TreeChanged(btObject_.get());
    syncedVersion_ = gameObject().placementVersion();
    syncedCenter_ = center;
}

}  // namespace rt
