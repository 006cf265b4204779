#pragma once
// A path search over lanes and z slices: can a runner with the game's moves pass a stretch of
// track, and which move keeps it on a way through? The runner's body is a box a little larger
// than the real one, so a pass here has some margin in the game.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/types.h"
#include "track/blocks.h"

namespace pathsearch {

// The runner, as it moves in the game.
inline constexpr float kForwardSpeed = 16.0f;
inline constexpr float kLaneSpeed = 16.0f;  // sideways during a lane change
inline constexpr float kJumpSpeed = 9.5f;
inline constexpr float kGravity = -30.0f;
inline constexpr float kSlideTime = 1.0f;
inline constexpr float kStandHeight = 1.5f;
inline constexpr float kSlideHeight = 0.75f;
inline constexpr float kBodyCentreZ = 0.15f;  // body centre ahead of the runner's position
inline constexpr float kBodyRadius = 0.3f;    // larger than the real body, for margin
inline constexpr float kStep = 0.25f;         // z slice

struct Box {
    float x0, x1, y0, y1, z0, z1;
};

// A stretch of track: the solids the runner must not touch, from zStart to zEnd.
struct Course {
    std::vector<Box> solids;
    float zStart = 0.0f;
    float zEnd = 0.0f;
};

// A solid that sets off along z at `speed` when the runner's body centre is at `startZ`,
// turned into the still box that a runner at kForwardSpeed meets in the same places: a car
// coming on shrinks toward the runner, one driving away stretches ahead. False when the
// runner never catches it.
inline bool MeetingBox(const Box& b, float speed, float startZ, Box& out) {
    const float k = 1.0f - speed / kForwardSpeed;
    if (k < 0.05f) return false;
    out = b;
    out.z0 = startZ + (b.z0 - startZ - kBodyRadius) / k + kBodyRadius;
    out.z1 = startZ + (b.z1 - startZ + kBodyRadius) / k - kBodyRadius;
    return out.z1 > out.z0;
}

// Body centre of the runner, over its feet, when the front of its body reaches z.
inline float CentreWhenFrontAt(float z) {
    return z - 0.12f;  // the real body's radius
}

inline Box BoundsOf(const track::Piece& p, float originZ) {
    return {p.MinX(), p.MaxX(), p.MinY(), p.MaxY(), originZ + p.MinZ(), originZ + p.MaxZ()};
}

// Where a car that waits for its release trigger is met, for a block with its origin at
// `originZ`; false for a parked car or one that gets away.
inline bool CarMeetingBox(const track::Piece& car, float originZ, Box& out) {
    if (car.speed == 0.0f) return false;
    return MeetingBox(BoundsOf(car, originZ), car.speed, CentreWhenFrontAt(originZ + car.releaseZ),
                      out);
}

// Obstacle-layer solids of the block placed with its origin at `originZ`. Chefs count as a
// solid in their lane and in the lane they leap into, over the stretch they may stand in;
// driving cars where the runner meets them.
inline void AddBlock(Course& course, const track::BlockData& block, float originZ) {
    for (const track::Piece& p : block.pieces) {
        if (p.kind == track::PieceKind::Car && p.speed != 0.0f) {
            Box b;
            if (CarMeetingBox(p, originZ, b)) course.solids.push_back(b);
            continue;
        }
        if (p.kind == track::PieceKind::Chef) {
            const float z = originZ + p.position.z;
            const float back = p.leap == 'u' ? 2.4f : 2.0f;
            int lanes[2] = {p.lane, p.lane + (p.leap == 'l' ? -1 : p.leap == 'r' ? 1 : 0)};
            for (int lane : lanes) {
                const float x = world::kLaneX[lane];
                course.solids.push_back({x - 0.85f, x + 0.85f, 0.0f, 2.0f, z - back, z + 1.0f});
            }
            continue;
        }
        if (p.trigger || p.layer != layers::kObstacle) continue;
        course.solids.push_back(BoundsOf(p, originZ));
    }
}

inline Course Join(const std::vector<const track::BlockData*>& blocks) {
    Course c;
    float origin = 0.0f;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0) origin += (blocks[i - 1]->length + blocks[i]->length) * 0.5f;
        AddBlock(c, *blocks[i], origin);
        if (i == 0) c.zStart = origin - blocks[i]->length * 0.5f;
        c.zEnd = origin + blocks[i]->length * 0.5f;
    }
    return c;
}

enum class Move { Run, Left, Right, Jump, Slide };
inline constexpr Move kMoves[] = {Move::Run, Move::Left, Move::Right, Move::Jump, Move::Slide};

class Search {
public:
    // `sampleDt` is the time step at which a move's body is tested against the solids;
    // `reaction` is the time after a move before the next one can start.
    explicit Search(const Course& course, float sampleDt = 1.0f / 480.0f, float reaction = 0.0f)
        : course_(course), sampleDt_(sampleDt), reaction_(reaction) {
        slices_ = static_cast<int>(std::ceil((course.zEnd - course.zStart) / kStep)) + 1;
    }

    // For each lane at the start of the course: a way through to its end exists.
    std::array<bool, 3> FromEachLane() {
        Solve();
        return {Good(0, 0), Good(0, 1), Good(0, 2)};
    }

    // Marks every slice and lane from which a way through exists. Past the end counts as good.
    void Solve() {
        // Every move goes forward, so the answer for a slice depends only on later slices.
        good_.assign(static_cast<size_t>(slices_) * 3, 0);
        for (int s = slices_ - 1; s >= 0; --s)
            for (int lane = 0; lane < 3; ++lane) good_[Index(s, lane)] = SolveAt(s, lane);
    }

    int slices() const { return slices_; }
    // The first slice at or after z.
    int SliceAt(float z) const {
        return std::max(0, static_cast<int>(std::ceil((z - course_.zStart) / kStep - 1e-4f)));
    }
    bool Good(int slice, int lane) const {
        return slice >= slices_ - 1 || good_[Index(slice, lane)] != 0;
    }
    // Lane a move ends in, or -1 when it would leave the road.
    static int TargetLane(Move m, int lane) {
        const int to = m == Move::Left ? lane - 1 : m == Move::Right ? lane + 1 : lane;
        return to < 0 || to > 2 ? -1 : to;
    }
    // The slice a move started at slice s ends on.
    int EndSlice(Move m, int s) const {
        const float t = Duration(m) + (m == Move::Run ? 0.0f : reaction_);
        return s + static_cast<int>(std::ceil(t * kForwardSpeed / kStep - 1e-4f));
    }
    // The move is clear of every solid and ends where a way through goes on.
    bool Safe(Move m, int s, int lane) const {
        const int to = TargetLane(m, lane);
        if (to < 0) return false;
        const int end = EndSlice(m, s);
        return Good(end, to) && Clear(m, s, lane, end);
    }
    // Slices the runner can keep running straight from s while a way through stays open (or,
    // with `needWay` false, before it runs into something).
    int Runway(int s, int lane, int limit, bool needWay = true) const {
        int n = 0;
        while (n < limit && (!needWay || Good(s + n, lane)) &&
               Clear(Move::Run, s + n, lane, s + n + 1))
            ++n;
        return n;
    }

    static float Duration(Move m) {
        switch (m) {
            case Move::Run:
                return kStep / kForwardSpeed;
            case Move::Left:
            case Move::Right:
                return 2.0f / kLaneSpeed;
            case Move::Jump:
                return -2.0f * kJumpSpeed / kGravity;
            case Move::Slide:
                return kSlideTime;
        }
        return 0.0f;
    }

    // The body stays clear of every solid from slice s to slice end.
    bool Clear(Move m, int s, int lane, int end) const {
        const float z0 = Z(s);
        const float total = static_cast<float>(end - s) * kStep / kForwardSpeed;
        const float x0 = world::kLaneX[lane];
        const float side = m == Move::Left ? -1.0f : m == Move::Right ? 1.0f : 0.0f;
        const float zMin = z0 + kBodyCentreZ - kBodyRadius;
        const float zMax = z0 + total * kForwardSpeed + kBodyCentreZ + kBodyRadius;
        const float xMin = std::min(x0, x0 + 2.0f * side) - kBodyRadius;
        const float xMax = std::max(x0, x0 + 2.0f * side) + kBodyRadius;
        near_.clear();
        for (const Box& b : course_.solids)
            if (b.z1 > zMin && b.z0 < zMax && b.x1 > xMin && b.x0 < xMax) near_.push_back(&b);
        if (near_.empty()) return true;
        const int samples = static_cast<int>(std::ceil(total / sampleDt_));
        for (int i = 0; i <= samples; ++i) {
            const float t = std::min(total, sampleDt_ * static_cast<float>(i));
            float x = x0, y = 0.0f, h = kStandHeight;
            if (side != 0.0f) x = x0 + side * std::min(2.0f, kLaneSpeed * t);
            if (m == Move::Jump) y = std::max(0.0f, kJumpSpeed * t + 0.5f * kGravity * t * t);
            if (m == Move::Slide && t < kSlideTime) h = kSlideHeight;
            const float z = z0 + kForwardSpeed * t + kBodyCentreZ;
            for (const Box* b : near_) {
                if (x + kBodyRadius > b->x0 && x - kBodyRadius < b->x1 && y + h > b->y0 &&
                    y + 0.01f < b->y1 && z + kBodyRadius > b->z0 && z - kBodyRadius < b->z1)
                    return false;
            }
        }
        return true;
    }

private:
    size_t Index(int slice, int lane) const { return static_cast<size_t>(slice) * 3 + lane; }
    float Z(int slice) const { return course_.zStart + kStep * static_cast<float>(slice); }

    bool SolveAt(int s, int lane) const {
        if (s >= slices_ - 1) return true;
        for (Move m : kMoves)
            if (Safe(m, s, lane)) return true;
        return false;
    }

    const Course& course_;
    float sampleDt_;
    float reaction_;
    int slices_ = 0;
    std::vector<char> good_;
    mutable std::vector<const Box*> near_;
};

inline std::array<bool, 3> PassableFromEachLane(const std::vector<const track::BlockData*>& b) {
    Course c = Join(b);
    return Search(c).FromEachLane();
}

}  // namespace pathsearch
