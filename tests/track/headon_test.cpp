// Every solid obstacle of the shipped block templates ends the run when the runner meets it
// head-on: at every time scale up to 3 and every frame rate from 30 to 300, it never gets
// through, and the crash is reported once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/event_log.h"
#include "game_scene/MenuManager.h"
#include "ground_scene.h"
#include "platform/physics.h"
#include "platform/runtime.h"
#include "run/PlayerMovement.h"
#include "scenes/game_parts.h"
#include "scenes/game_scene.h"
#include "track/blocks.h"

namespace {

using track::PieceKind;
using P = PlayerMovementProbe;

const track::BlockLibrary& Library() {
    static const track::BlockLibrary lib = track::LoadBlockLibrary(track::DefaultBlockDir());
    return lib;
}

// What the runner runs into head-on. Walls run along the road; chefs are triggers.
bool IsHeadOnObstacle(const track::Piece& p) {
    return p.layer == layers::kObstacle && !p.trigger && p.kind != PieceKind::Wall &&
           p.kind != PieceKind::Chef;
}

std::string Sanitized(std::string s) {
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

struct Case {
    std::string name;
    std::string block;  // template the piece comes from
    track::Piece piece;
    float timeScale = 1.0f;
    int fps = 60;
    float runUp = 8.0f;  // free road before the piece's face; 0: starts at rest against it
    float phase = 0.5f;  // plus this part of one frame's move: where the last step meets the face
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// One piece of each kind and size found in the templates, with the first template holding it.
std::vector<std::pair<std::string, track::Piece>> DistinctShapes() {
    std::vector<std::pair<std::string, track::Piece>> out;
    for (const auto& b : Library().blocks)
        for (const auto& p : b->pieces) {
            if (!IsHeadOnObstacle(p)) continue;
            const bool seen = std::any_of(out.begin(), out.end(), [&](const auto& o) {
                const track::Piece& q = o.second;
                return q.kind == p.kind && q.shape.kind == p.shape.kind &&
                       q.shape.size == p.shape.size && q.shape.center == p.shape.center;
            });
            if (!seen) out.emplace_back(b->name, p);
        }
    return out;
}

std::string ShapeName(const std::vector<std::pair<std::string, track::Piece>>& shapes, size_t i) {
    int same = 0;
    for (size_t j = 0; j < i; ++j) same += shapes[j].second.kind == shapes[i].second.kind;
    std::string n = track::PieceName(shapes[i].second.kind);
    return same ? n + std::to_string(same + 1) : n;
}

std::string ScaleName(float s) {
    std::ostringstream os;
    os << s;
    return Sanitized(os.str());
}

// Every distinct shape at every time scale and frame rate, from a full-speed run-up.
std::vector<Case> ShapeCases() {
    std::vector<Case> out;
    const auto shapes = DistinctShapes();
    for (size_t i = 0; i < shapes.size(); ++i)
        for (float s : {1.0f, 2.0f, 3.0f})
            for (int fps : {30, 60, 144, 300})
                for (float phase : {0.01f, 0.5f, 0.99f}) {
                    Case c;
                    c.block = shapes[i].first;
                    c.piece = shapes[i].second;
                    c.timeScale = s;
                    c.fps = fps;
                    c.phase = phase;
                    c.name = ShapeName(shapes, i) + "_x" + ScaleName(s) + "_" +
                             std::to_string(fps) + "fps_phase" +
                             std::to_string(static_cast<int>(std::lround(phase * 100)));
                    out.push_back(c);
                }
    return out;
}

// Low obstacles and high bars, which a runner gets past with a move, started at rest pressed
// against them.
std::vector<Case> StandingCases() {
    std::vector<Case> out;
    for (Case c : ShapeCases()) {
        if (c.piece.kind != PieceKind::Low && c.piece.kind != PieceKind::High) continue;
        if (c.phase != 0.5f) continue;
        c.runUp = 0.0f;
        c.phase = 0.0f;
        c.name = c.name.substr(0, c.name.rfind("_phase")) + "_standing";
        out.push_back(c);
    }
    return out;
}

// Every piece of every template at one middle setting.
std::vector<Case> TemplateCases() {
    std::vector<Case> out;
    for (const auto& b : Library().blocks)
        for (size_t i = 0; i < b->pieces.size(); ++i) {
            const track::Piece& p = b->pieces[i];
            if (!IsHeadOnObstacle(p)) continue;
            Case c;
            c.block = b->name;
            c.piece = p;
            c.timeScale = 2.0f;
            c.fps = 60;
            c.name = Sanitized(b->name) + "_" + std::to_string(i) + "_" + track::PieceName(p.kind) +
                     "_lane" + std::to_string(p.lane);
            out.push_back(c);
        }
    return out;
}

// The ground scene holding the one piece at its template place.
class HeadOnTest : public ::testing::TestWithParam<Case>, protected GroundScene {
protected:
    static constexpr float kBlockZ = 40.0f;     // where the piece's block is laid
    static constexpr float kRayReach = 0.287f;  // forward rays: 0.267 ahead of the feet + 0.02
    static constexpr double kAfterLoss = 0.5;   // game seconds watched after the crash

    // Lays a block holding only `piece` with its origin at kBlockZ, as the spawners lay theirs.
    rt::GameObject& Lay(const std::string& name, const track::Piece& piece) {
        auto data = std::make_shared<track::BlockData>();
        data->name = name;
        data->pieces.push_back(piece);
        rt::GameObject& holder = runtime.scene().CreateObject("Obs");
        rt::GameObject& copy =
            runtime.scene().Instantiate(track::MakePrefab(std::move(data), {}), &holder);
        copy.setPosition(Vector3(0.0f, 0.0f, kBlockZ));
        return copy;
    }
};

TEST_P(HeadOnTest, RunEndsAtTheFaceAndNeverPassesThrough) {
    const Case& c = GetParam();
    const track::Piece& piece = c.piece;
    ASSERT_GE(piece.lane, 0);
    Lay(c.block, piece);
    const float face = kBlockZ + piece.MinZ();
    const float farFace = kBlockZ + piece.MaxZ();

    PlayerMovement& runner = *refs.runner;
    rt::GameObject& player = *refs.player;
    rt::CharacterBody& body = *player.GetComponent<rt::CharacterBody>();
    const float front = body.center.z + body.radius;  // of the feet point
    const double dt = 1.0 / c.fps;
    const double gameDt = dt * c.timeScale;
    // Lands on the resting place exactly after whole frames, unless moved by a phase.
    const float runUp = c.runUp + c.phase * runner.forwardSpeed * static_cast<float>(gameDt);
    // At rest against a surface the body keeps its skin from it.
    const float startZ = face - front - body.skinWidth - runUp;
    player.setPosition(Vector3(world::kLaneX[piece.lane], 0.0f, startZ));
    P::line(runner) = P::targetLine(runner) = piece.lane;
    MenuManagerProbe::timeSpeed(*refs.manager) = c.timeScale;
    runtime.time.setTimeScale(c.timeScale);

    // The run-up at the runner's speed, a frame to set off and a generous margin.
    const double limit = runUp / runner.forwardSpeed + gameDt + 0.5;
    int reached = -1, lost = -1;
    double lostAt = 0.0;
    float nearest = 1e9f;  // feet to face
    for (int frame = 0;; ++frame) {
        runtime.Frame(dt, rt::InputFrame{});
        // Until the crash resets it, the scale is the case's.
        if (!runner.isSmash) {
            ASSERT_FLOAT_EQ(runtime.time.timeScale(), c.timeScale);
        }
        const Vector3 p = player.position();
        ASSERT_FALSE(P::isSliding(runner));
        ASSERT_NEAR(p.x, world::kLaneX[piece.lane], 1e-4f) << "frame " << frame;
        ASSERT_LE(p.z, farFace) << "through the piece at frame " << frame;
        ASSERT_LE(p.z + front, face + 1e-3f) << "inside the piece at frame " << frame;
        nearest = std::min(nearest, face - p.z);
        if (reached < 0 && p.z + kRayReach >= face) reached = frame;
        if (lost < 0 && runner.isSmash) {
            lost = frame;
            lostAt = runtime.time.time();
            EXPECT_GE(reached, 0) << "lost " << face - p.z << " before the face";
        }
        if (lost >= 0 ? runtime.time.time() > lostAt + kAfterLoss : runtime.time.time() > limit)
            break;
    }
    ASSERT_GE(reached, 0) << "never came within the rays' reach; nearest feet to face " << nearest;
    ASSERT_GE(lost, 0) << "still running " << nearest << " before the face, " << runtime.time.time()
                       << " s in";
    EXPECT_LE(lost - reached, 1) << "reached the face at frame " << reached << ", lost at " << lost;
    EXPECT_EQ(Count("crash"), 1);
    EXPECT_FALSE(runner.globalCanMove);
}

INSTANTIATE_TEST_SUITE_P(EveryShape, HeadOnTest, ::testing::ValuesIn(ShapeCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(StandingStart, HeadOnTest, ::testing::ValuesIn(StandingCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(EveryTemplatePiece, HeadOnTest, ::testing::ValuesIn(TemplateCases()),
                         CaseName);

// ---- obstacles that move: a chef that leaps into the runner's lane, cars that drive ----

struct MoverCase {
    std::string name;
    std::string row;  // one block row; the runner runs in the middle lane
    float startZ;     // the runner's start, block-local
    float timeScale;
    int fps;
    bool chef;
};

void PrintTo(const MoverCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<MoverCase> MoverCases() {
    struct Mover {
        const char* name;
        const char* row;
        float startZ;
        bool chef;
    };
    const Mover movers[] = {
        {"ChefLeapingRight", "0 Kr . .", -20.0f, true},
        {"ChefLeapingLeft", "0 . . Kl", -20.0f, true},
        {"ChefLeapingUp", "0 . Ku .", -20.0f, true},
        {"CarComingOn", "10 . C<10@-20 .", -24.0f, false},
        {"CarComingOnFast", "10 . C<40@-20 .", -24.0f, false},
        {"CarPullingAway", "-10 . C>6@-30 .", -34.0f, false},
    };
    std::vector<MoverCase> out;
    for (const Mover& m : movers)
        for (float s : {1.0f, 2.0f, 3.0f})
            for (int fps : {30, 60, 144})
                out.push_back(
                    {std::string(m.name) + "_x" + ScaleName(s) + "_" + std::to_string(fps) + "fps",
                     std::string("kind obstacle\n") + m.row + "\n", m.startZ, s, fps, m.chef});
    return out;
}

class MovingHeadOnTest : public ::testing::TestWithParam<MoverCase>, protected GroundScene {
protected:
    static constexpr float kBlockZ = 60.0f;
};

// World z-extent of the one solid in the block that moves.
std::pair<float, float> SolidExtent(rt::GameObject& block) {
    std::vector<rt::Collider*> colliders;
    block.GetComponentsInChildren(colliders);
    for (rt::Collider* c : colliders) {
        if (c->isTrigger || c->gameObject().layer() != layers::kObstacle) continue;
        const float z = c->gameObject().position().z + c->shape().center.z;
        return {z - c->shape().size.z * 0.5f, z + c->shape().size.z * 0.5f};
    }
    return {0.0f, 0.0f};
}

TEST_P(MovingHeadOnTest, RunEndsAtTheMoverAndNeverPassesThrough) {
    const MoverCase& c = GetParam();
    rt::GameObject& block = LayBlock(c.row, kBlockZ);
    track::BlockData data;
    std::string error;
    ASSERT_TRUE(track::ParseBlock(c.row, "mover", data, error)) << error;

    PlayerMovement& runner = *refs.runner;
    rt::GameObject& player = *refs.player;
    rt::CharacterBody& body = *player.GetComponent<rt::CharacterBody>();
    const float front = body.center.z + body.radius;
    player.setPosition(Vector3(0.0f, 0.0f, kBlockZ + c.startZ));
    MenuManagerProbe::timeSpeed(*refs.manager) = c.timeScale;
    runtime.time.setTimeScale(c.timeScale);

    const double dt = 1.0 / c.fps;
    double lostAt = -1.0;
    for (int frame = 0; runtime.time.time() < (lostAt < 0.0 ? 6.0 : lostAt + 0.5); ++frame) {
        runtime.Frame(dt, rt::InputFrame{});
        const auto [z0, z1] = SolidExtent(block);
        const float feet = player.position().z;
        ASSERT_NEAR(player.position().x, 0.0f, 1e-3f) << "pushed aside at frame " << frame;
        ASSERT_LE(feet, z1) << "through the mover at frame " << frame;
        if (runner.isSmash && lostAt < 0.0) {
            lostAt = runtime.time.time();
            // A car driving away has gone on by its step since the runner's rays met it.
            const float carStep = data.pieces[0].speed * static_cast<float>(dt) * c.timeScale;
            EXPECT_LE(z0 - (feet + front), 0.05f + std::max(0.0f, carStep))
                << "lost before meeting it";
        }
    }
    ASSERT_GE(lostAt, 0.0) << "still running";
    EXPECT_EQ(Count("crash"), 1);
    if (c.chef) {
        EXPECT_EQ(Count("chef leaps"), 1);
        EXPECT_EQ(Count("chef hit"), 1) << "the chef's hit reaction";
    } else {
        EXPECT_EQ(Count("car released"), 1);
        EXPECT_EQ(Count("car stops"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Movers, MovingHeadOnTest, ::testing::ValuesIn(MoverCases()),
                         [](const auto& info) { return info.param.name; });

TEST(HeadOnTables, CoverTheShippedShapes) {
    for (const auto& e : Library().errors) ADD_FAILURE() << e;
    std::vector<PieceKind> kinds;
    for (const auto& [block, p] : DistinctShapes()) kinds.push_back(p.kind);
    for (PieceKind k : {PieceKind::Low, PieceKind::High, PieceKind::Full, PieceKind::Car})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << track::PieceName(k);
}

}  // namespace
