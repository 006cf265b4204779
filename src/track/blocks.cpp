/*
 * Turns block text into pieces, and pieces into scene objects. ParseBlock gathers the lines in a
 * Draft, fills in what the kind implies and only then lays the rows, since settings may stand
 * anywhere in the text. LoadBlockLibrary does this for a folder, keeping the good blocks and the
 * errors of the rest. MakePrefab wraps a block in a template that runs BuildBlock for each copy,
 * and BuildTrack hands such templates to the three spawners. The cell and line readers fail by
 * returning false with a reason, to which ParseBlock adds the line number.
 */
#include "track/blocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "common/text_file.h"
#include "platform/animation.h"
#include "platform/assets.h"
#include "platform/scene.h"
#include "run/PlayerMovement.h"
#include "track/CoinSpawner.h"
#include "track/Obs.h"
#include "track/RoadSpawner.h"

namespace track {

// BuildBlock also names the scene objects with these strings, so a change here changes what a
// search by name finds.
const char* PieceName(PieceKind kind) {
    switch (kind) {
        case PieceKind::Road:
            return "Road";
        case PieceKind::Ceiling:
            return "Ceiling";
        case PieceKind::Low:
            return "Low";
        case PieceKind::High:
            return "High";
        case PieceKind::Full:
            return "Full";
        case PieceKind::Car:
            return "Car";
        case PieceKind::Wall:
            return "Wall";
        case PieceKind::Coin:
            return "Coin";
        case PieceKind::Rocket:
            return "Rocket";
        case PieceKind::Chef:
            return "Chef";
        case PieceKind::CarRelease:
            return "CarRelease";
    }
    return "Piece";
}

const char* BlockKindName(BlockKind kind) {
    switch (kind) {
        case BlockKind::Road:
            return "road";
        case BlockKind::Start:
            return "start";
        case BlockKind::Obstacle:
            return "obstacle";
        case BlockKind::Flight:
            return "flight";
        case BlockKind::Coins:
            return "coins";
        case BlockKind::Empty:
            return "empty";
    }
    return "?";
}

namespace {

// Half the size of the shape's upright box, taking no account of rotation. A capsule stands along
// y and its height includes the round ends, so it is at least as tall as a sphere: radius 0.5 with
// height 0.6 gives 0.5 in y, not 0.3.
Vector3 HalfExtent(const rt::ColliderShape& s) {
    switch (s.kind) {
        case rt::ColliderShape::Kind::Box:
            return s.size * 0.5f;
        case rt::ColliderShape::Kind::Sphere:
            return Vector3(s.radius);
        case rt::ColliderShape::Kind::Capsule:
            return Vector3(s.radius, std::max(s.radius, s.height * 0.5f), s.radius);
    }
    return Vector3(0.0f);
}

}  // namespace

// The bounds are in the block's own frame: piece position, plus the shape's centre, less or plus
// the half extent. A wall 12 long centred at z 6 runs from 0 to 12.
float Piece::MinZ() const {
    return position.z + shape.center.z - HalfExtent(shape).z;
}
float Piece::MaxZ() const {
    return position.z + shape.center.z + HalfExtent(shape).z;
}
float Piece::MinY() const {
    return position.y + shape.center.y - HalfExtent(shape).y;
}
float Piece::MaxY() const {
    return position.y + shape.center.y + HalfExtent(shape).y;
}
float Piece::MinX() const {
    return position.x + shape.center.x - HalfExtent(shape).x;
}
float Piece::MaxX() const {
    return position.x + shape.center.x + HalfExtent(shape).x;
}

// A block without pieces gives minus infinity here and plus infinity from MinZ, so check for
// pieces before doing arithmetic with either.
float BlockData::MaxZ() const {
    float z = -std::numeric_limits<float>::infinity();
    for (const Piece& p : pieces) z = std::max(z, p.MaxZ());
    return z;
}

float BlockData::MinZ() const {
    float z = std::numeric_limits<float>::infinity();
    for (const Piece& p : pieces) z = std::min(z, p.MinZ());
    return z;
}

// ---- parsing ----

namespace {

// The whole token has to be a finite number: "12m" fails on the leftover letter, and "inf" and
// "nan", which from_chars accepts, fail the last test. A leading plus is removed because
// from_chars does not take one. With "12m", `out` has already become 12 when false is returned.
bool ParseFloat(std::string_view s, float& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Unlike ParseFloat this refuses a leading plus. A number too large for int fails through ec.
bool ParseInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// The tokens are views into the caller's text and are valid only as long as it is. A carriage
// return counts as a blank, so files with Windows line ends read the same.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        // After trailing blanks i and j both stand at the end, and no empty token is added.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string Printable(std::string_view s) {
    return text_file::QuoteForMessage(s);
}

// A row waiting to be laid. It keeps its line number because a bad cell is found only after the
// whole text has been read, and the message must still point at it.
struct Row {
    int line = 0;
    float z = 0.0f;
    std::vector<std::string> cells;
};

// The lane indexes kLaneX without a check; LayRow derives it from the cell's column, which gives 0
// to 2. The object stands at ground level, and the shape's centre lifts the box.
Piece LanePiece(PieceKind kind, int lane, float z, const Vector3& center, const Vector3& size) {
    Piece p;
    p.kind = kind;
    p.lane = lane;
    p.position = Vector3(world::kLaneX[lane], 0.0f, z);
    p.shape = rt::ColliderShape::Box(center, size);
    p.layer = layers::kObstacle;
    return p;
}

// The height goes into the position, with the sphere centred on it. A rocket does the opposite:
// its object stays on the ground and its shape is raised.
Piece Coin(int lane, float y, float z) {
    Piece p;
    p.kind = PieceKind::Coin;
    p.lane = lane;
    p.position = Vector3(world::kLaneX[lane], y, z);
    p.shape = rt::ColliderShape::Sphere(Vector3(0.0f), kCoinRadius);
    p.trigger = true;
    p.layer = layers::kPickup;
    p.tag = tags::kCoin;
    return p;
}

struct Settings {
    float coinHeight = kGroundCoinHeight;
    float coinStep = 2.0f;
};

// A piece that fills its lane's width, standing on the ground with this height and depth.
Piece Barrier(PieceKind kind, int lane, float z, float bottom, float top, float depth) {
    // The box is described by its edges and converted to a centre: bottom 1 and top 3 give a
    // height of 2 centred at y 2. A bottom above 0 leaves a gap underneath.
    const float h = top - bottom;
    return LanePiece(kind, lane, z, Vector3(0.0f, bottom + h * 0.5f, 0.0f),
                     Vector3(kLaneWidth, h, depth));
}

// The trigger across the road whose front is at `release`: the runner reaching it lets the
// block's piece `car` go.
Piece CarRelease(float release, int car) {
    Piece trigger;
    trigger.kind = PieceKind::CarRelease;
    trigger.position = Vector3(0.0f, 0.0f, release);
    // The centre is moved half a depth along z, so the box starts at `release` instead of
    // straddling it, and CarCell can take release + kReleaseDepth as its far edge.
    trigger.shape =
        rt::ColliderShape::Box(Vector3(0.0f, kReleaseHeight * 0.5f, kReleaseDepth * 0.5f),
                               Vector3(kChefTriggerWidth, kReleaseHeight, kReleaseDepth));
    trigger.trigger = true;
    trigger.layer = layers::kPickup;
    trigger.car = car;
    return trigger;
}

// C: a parked car. C<S@Z drives toward the runner at S, C>S@Z away from it, once the runner
// reaches Z: the car, then its release trigger.
bool CarCell(std::string_view cell, int lane, float z, std::vector<Piece>& out, std::string& why) {
    Piece car = LanePiece(PieceKind::Car, lane, z, Vector3(0.0f, kCarHeight * 0.5f, 0.0f),
                          Vector3(kLaneWidth, kCarHeight, kCarLength));
    if (cell == "C") {
        out.push_back(car);
        return true;
    }
    const size_t at = cell.find('@');
    float speed = 0.0f, release = 0.0f;
    // In C<12@-30 the '@' is at index 4, so the speed is the two characters from index 2 and the
    // release is what follows the '@'. The order of the tests matters: the arrow and the '@' are
    // confirmed before at - 2 is used as a length. The plain C has returned above, so cell[1]
    // exists.
    if ((cell[1] != '<' && cell[1] != '>') || at == std::string_view::npos ||
        !ParseFloat(cell.substr(2, at - 2), speed) || !ParseFloat(cell.substr(at + 1), release)) {
        why = "car '" + Printable(cell) +
              "' is C, or C<speed@z / C>speed@z for one let go when the runner reaches z";
        return false;
    }
    // The arrow alone gives the direction, so the written number has to be positive.
    if (speed <= 0.0f || speed > 40.0f) {
        why = "car '" + Printable(cell) + "' wants a speed above 0, up to 40";
        return false;
    }
    // Compares the trigger's far edge with the car's near face: the two may touch but not overlap.
    if (release + kReleaseDepth > car.MinZ()) {
        why = "car '" + Printable(cell) + "' must have its release trigger behind it";
        return false;
    }
    // From here on the sign carries the direction, negative being toward the runner; BuildBlock
    // turns the car by it.
    car.speed = cell[1] == '<' ? -speed : speed;
    car.releaseZ = release;
    // Taken before the car is added, so it is the car's own place in the block's whole piece list.
    // Reordering or removing pieces later would make the trigger point at another piece.
    const int index = static_cast<int>(out.size());
    out.push_back(car);
    out.push_back(CarRelease(release, index));
    return true;
}

Piece Rocket(int lane, float z) {
    Piece p;
    p.kind = PieceKind::Rocket;
    p.lane = lane;
    p.position = Vector3(world::kLaneX[lane], 0.0f, z);
    p.shape = rt::ColliderShape::Sphere(Vector3(0.0f, kRocketHeight, 0.0f), kRocketRadius);
    p.trigger = true;
    p.layer = layers::kPickup;
    p.tag = tags::kFlySkill;
    return p;
}

// o, or oN: a line of N coins from z on, a coin step apart.
bool CoinLine(std::string_view cell, int lane, float z, const Settings& s, std::vector<Piece>& out,
              std::string& why) {
    // A plain o skips the number and stays at one coin. With a step of 2, o5 at z -4 puts coins at
    // -4, -2, 0, 2 and 4.
    int count = 1;
    if (cell.size() > 1 && (!ParseInt(cell.substr(1), count) || count < 1 || count > 100)) {
        why = "coin line '" + Printable(cell) + "' wants a count from 1 to 100, like o5";
        return false;
    }
    for (int i = 0; i < count; ++i)
        out.push_back(Coin(lane, s.coinHeight, z + static_cast<float>(i) * s.coinStep));
    return true;
}

// Kl, Kr, Ku: a chef that leaps left, right or up when the runner nears; the piece is its
// trigger, the chef's body comes with the block's objects.
bool ChefCell(std::string_view cell, int lane, float z, std::vector<Piece>& out, std::string& why) {
    // LaneCell calls this only for cells of two characters, so the index is in range.
    const char leap = cell[1];
    if (leap != 'l' && leap != 'r' && leap != 'u') {
        why = "chef '" + Printable(cell) + "' leaps l, r or u (Kl, Kr, Ku)";
        return false;
    }
    if ((leap == 'l' && lane == 0) || (leap == 'r' && lane == 2)) {
        why = "chef '" + Printable(cell) + "' would leap off the road";
        return false;
    }
    Piece p;
    p.kind = PieceKind::Chef;
    p.lane = lane;
    p.leap = leap;
    const float x = world::kLaneX[lane];
    // The object stands in the chef's lane, and the shape's centre takes the same x off again:
    // with the lane at x 2, the trigger is centred at 2 - 2 = 0.
    p.position = Vector3(x, 0.0f, z);
    // Across the whole road, whatever lane the chef stands in.
    p.shape = rt::ColliderShape::Box(Vector3(-x, 1.0f, -kChefTriggerAhead),
                                     Vector3(kChefTriggerWidth, 2.0f, kChefTriggerDepth));
    p.trigger = true;
    p.layer = layers::kPickup;
    out.push_back(p);
    return true;
}

// Appends the pieces of one lane cell; false with `why` for a cell it does not know.
bool LaneCell(std::string_view cell, int lane, float z, const Settings& s, std::vector<Piece>& out,
              std::string& why) {
    // An empty lane is a success that adds nothing. Fixed cells are matched whole, while cars and
    // coin lines go by their first letter and check the rest themselves.
    if (cell == ".") return true;
    if (cell == "L") {
        out.push_back(Barrier(PieceKind::Low, lane, z, 0.0f, kLowHeight, kLowDepth));
        return true;
    }
    if (cell == "H") {
        out.push_back(Barrier(PieceKind::High, lane, z, kHighBottom, kHighTop, kHighDepth));
        return true;
    }
    if (cell == "F") {
        out.push_back(Barrier(PieceKind::Full, lane, z, 0.0f, kFullHeight, kFullDepth));
        return true;
    }
    if (cell.front() == 'C') return CarCell(cell, lane, z, out, why);
    if (cell == "R") {
        out.push_back(Rocket(lane, z));
        return true;
    }
    if (cell.front() == 'o') return CoinLine(cell, lane, z, s, out, why);
    // A lone K or a longer K word does not get this far into ChefCell; it ends as an unknown cell.
    if (cell.size() == 2 && cell[0] == 'K') return ChefCell(cell, lane, z, out, why);
    if (cell.front() == '|') {
        why = "a wall '|' belongs in a wall column (use 7 cells per row)";
        return false;
    }
    why = "unknown cell '" + Printable(cell) + "'";
    return false;
}

bool WallCell(std::string_view cell, int column, float z, std::vector<Piece>& out,
              std::string& why) {
    if (cell == ".") return true;
    float len = 0.0f;
    // The length is required and positive: a bare | leaves an empty number, which ParseFloat
    // refuses.
    if (cell.front() != '|' || !ParseFloat(cell.substr(1), len) || len <= 0.0f) {
        why = "wall column holds '.' or a wall with its length, like |12; not '" + Printable(cell) +
              "'";
        return false;
    }
    Piece p;
    p.kind = PieceKind::Wall;
    // The row's z is where the wall begins, whereas a barrier or car is centred on it. In a row at
    // z -6, |12 is centred at 0 and runs from -6 to 6.
    p.position = Vector3(kWallX[column], 0.0f, z + len * 0.5f);
    p.shape = rt::ColliderShape::Box(Vector3(0.0f, kWallHeight * 0.5f, 0.0f),
                                     Vector3(kWallThickness, kWallHeight, len));
    p.layer = layers::kObstacle;
    p.tag = tags::kWall;
    out.push_back(p);
    return true;
}

// Matching is exact, including case, and `out` is left alone when nothing matches. The names agree
// with those of BlockKindName, so a new kind needs an entry in both.
bool KindFromName(std::string_view s, BlockKind& out) {
    static const std::pair<const char*, BlockKind> kKinds[] = {
        {"road", BlockKind::Road},         {"start", BlockKind::Start},
        {"obstacle", BlockKind::Obstacle}, {"flight", BlockKind::Flight},
        {"coins", BlockKind::Coins},       {"empty", BlockKind::Empty}};
    for (auto& [name, kind] : kKinds)
        if (s == name) {
            out = kind;
            return true;
        }
    return false;
}

// What a block's text has said so far.
struct Draft {
    BlockData data;
    Settings settings;
    std::vector<Row> rows;
    // These tell a value given in the text from a default. Without them ApplyKindDefaults could
    // not know whether to replace a value that happens to equal the default.
    bool haveKind = false, haveLength = false, haveCoinHeight = false;
};

// A "key value" line; false with `why` for an unknown key or a bad value.
bool ReadSetting(std::string_view key, std::string_view value, Draft& d, std::string& why) {
    // A setting given twice keeps its last value. Values are parsed straight into the draft, so a
    // refused one may already be stored there; ParseBlock then drops the whole draft.
    BlockData& data = d.data;
    Settings& settings = d.settings;
    if (key == "kind") {
        if (!KindFromName(value, data.kind)) {
            why = "unknown kind '" + Printable(value) +
                  "' (road, start, obstacle, flight, coins, empty)";
            return false;
        }
        d.haveKind = true;
    } else if (key == "length") {
        if (!ParseFloat(value, data.length) || data.length <= 0.0f || data.length > 500.0f) {
            why = "length wants a number above 0, up to 500";
            return false;
        }
        d.haveLength = true;
    } else if (key == "variant") {
        if (!ParseInt(value, data.variant) || data.variant < 0) {
            why = "variant wants a whole number from 0";
            return false;
        }
    } else if (key == "coinheight") {
        if (!ParseFloat(value, settings.coinHeight) || settings.coinHeight < 0.0f ||
            settings.coinHeight > kCeilingY) {
            why = "coinheight wants a number from 0 to the ceiling height 9";
            return false;
        }
        d.haveCoinHeight = true;
    } else if (key == "coinstep") {
        if (!ParseFloat(value, settings.coinStep) || settings.coinStep <= 0.0f) {
            why = "coinstep wants a number above 0";
            return false;
        }
    } else {
        why = "unknown setting '" + Printable(key) + "'";
        return false;
    }
    return true;
}

// The tokens of one line that is not blank: a row (z, then its cells), kept to be laid once
// every setting is known, or a setting.
bool ReadLine(const std::vector<std::string_view>& tok, int lineNo, Draft& d, std::string& why) {
    float z = 0.0f;
    // A line is a row exactly when its first token reads as a number, so no setting can have a
    // numeric key.
    if (ParseFloat(tok[0], z)) {
        // The z counts as a token: "0 . L ." has four, and a row with walls has eight.
        if (tok.size() != 4 && tok.size() != 8) {
            why = "a row is z then 3 lane cells, or 7 cells with the walls; got " +
                  std::to_string(tok.size() - 1) + " cells";
            return false;
        }
        Row row;
        row.line = lineNo;
        row.z = z;
        for (size_t i = 1; i < tok.size(); ++i) row.cells.emplace_back(tok[i]);
        d.rows.push_back(std::move(row));
        return true;
    }
    if (tok.size() != 2) {
        why = "'" + Printable(tok[0]) + "' takes one value";
        return false;
    }
    return ReadSetting(tok[0], tok[1], d, why);
}

// What a block's kind implies for the settings it left out.
void ApplyKindDefaults(Draft& d) {
    // This has to run after the last line is read, because the kind may follow the other settings.
    // Coins and empty blocks get the shorter list's length and the flight's coin height; a flight
    // block gets that height too, but the length of the other kinds.
    const BlockKind kind = d.data.kind;
    const bool coinBlock = kind == BlockKind::Coins || kind == BlockKind::Empty;
    if (!d.haveLength) d.data.length = coinBlock ? kCoinBlockLength : kBlockLength;
    if (!d.haveCoinHeight && (coinBlock || kind == BlockKind::Flight))
        d.settings.coinHeight = kFlightCoinHeight;
}

// A road block's ground and the ceiling over the flight, along its whole length.
void AddRoadAndCeiling(BlockData& data) {
    Piece road;
    road.kind = PieceKind::Road;
    // The centre is half a thickness down, which puts the road's upper face at y 0, where the lane
    // pieces stand. Its position stays at the origin, so it reaches half the length to either
    // side.
    road.shape = rt::ColliderShape::Box(Vector3(0.0f, -kRoadThickness * 0.5f, 0.0f),
                                        Vector3(kRoadWidth, kRoadThickness, data.length));
    road.layer = layers::kDefault;
    data.pieces.push_back(road);
    Piece ceiling;
    ceiling.kind = PieceKind::Ceiling;
    ceiling.position = Vector3(0.0f, kCeilingY, 0.0f);
    // Here the centre is half a thickness up, so the ceiling's lower face is at kCeilingY.
    ceiling.shape = rt::ColliderShape::Box(Vector3(0.0f, kCeilingThickness * 0.5f, 0.0f),
                                           Vector3(kCeilingWidth, kCeilingThickness, data.length));
    ceiling.layer = layers::kCeiling;
    data.pieces.push_back(ceiling);
}

// Appends a row's pieces; false with `why` for a bad cell or a piece outside the block.
bool LayRow(const Row& row, const Settings& settings, BlockData& data, std::string& why) {
    // Marks where this row's pieces begin, so that the bounds check below skips those of earlier
    // rows.
    const size_t first = data.pieces.size();
    const bool withWalls = row.cells.size() == 7;
    for (size_t c = 0; c < row.cells.size(); ++c) {
        const std::string& cell = row.cells[c];
        bool ok;
        // Seven cells alternate wall and lane. Columns 0, 2, 4 and 6 become walls 0 to 3, and
        // columns 1, 3 and 5 become lanes 0 to 2, both by halving c.
        if (withWalls && c % 2 == 0)
            ok = WallCell(cell, static_cast<int>(c / 2), row.z, data.pieces, why);
        else
            ok = LaneCell(cell, withWalls ? static_cast<int>(c / 2) : static_cast<int>(c), row.z,
                          settings, data.pieces, why);
        if (!ok) return false;
    }
    // The block's origin is its middle: a length of 40 allows z from -20 to 20.
    const float half = data.length * 0.5f;
    // Lets a piece that ends on the block's edge pass despite float rounding.
    constexpr float kSlack = 1e-3f;
    // The check looks at finished pieces, not at the row's z, because one cell can reach far
    // beyond it: in a block of length 40, o6 at z 12 with a step of 2 puts its last coin at 22 and
    // is refused.
    for (size_t i = first; i < data.pieces.size(); ++i) {
        const Piece& p = data.pieces[i];
        if (p.MinZ() < -half - kSlack || p.MaxZ() > half + kSlack) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "%s reaches z %.2f..%.2f, outside the block's %.2f..%.2f",
                          PieceName(p.kind), p.MinZ(), p.MaxZ(), -half, half);
            why = buf;
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseBlock(std::string_view text, std::string_view name, BlockData& out, std::string& error) {
    Draft d;
    d.data.name = std::string(name);
    // Returns false so that a caller can report and leave in one statement.
    auto fail = [&](int line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    std::string why;
    int lineNo = 0;
    size_t pos = 0;
    // The test includes the end of the text, so a last line without a newline is still handled.
    // After a final newline this gives one more, empty line, which is skipped; pos then passes the
    // size and the loop ends.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const auto tok = Tokens(line);
        if (tok.empty()) continue;
        if (!ReadLine(tok, lineNo, d, why)) return fail(lineNo, why);
    }
    if (!d.haveKind) {
        error = "the block has no 'kind' line";
        return false;
    }
    ApplyKindDefaults(d);
    // These two go in before the rows and so take indices 0 and 1; a car in the first cell of a
    // road block has index 2 in its release trigger.
    if (d.data.kind == BlockKind::Road) AddRoadAndCeiling(d.data);
    for (const Row& row : d.rows)
        if (!LayRow(row, d.settings, d.data, why)) return fail(row.line, why);
    // The caller's block is written only here, so a failed parse leaves it as it was.
    out = std::move(d.data);
    return true;
}

bool LoadBlockFile(const std::string& path, BlockData& out, std::string& error) {
    const text_file::FileText file = text_file::ReadTextFile(path);
    if (!file.ok) {
        error = "cannot be read (" + file.problem + ")";
        return false;
    }
    // The block is named after the file without its extension: bend.txt gives "bend".
    return ParseBlock(file.text, std::filesystem::path(path).stem().string(), out, error);
}

// The library's order is kept, and the blocks are shared with it, not copied. FirstOfKind relies
// on that order for its choice.
std::vector<std::shared_ptr<const BlockData>> BlockLibrary::OfKind(BlockKind kind) const {
    std::vector<std::shared_ptr<const BlockData>> out;
    for (auto& b : blocks)
        if (b->kind == kind) out.push_back(b);
    return out;
}

std::shared_ptr<const BlockData> BlockLibrary::Find(std::string_view name) const {
    for (auto& b : blocks)
        if (b->name == name) return b;
    return nullptr;
}

BlockLibrary LoadBlockLibrary(const std::string& dir) {
    namespace fs = std::filesystem;
    BlockLibrary lib;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error_code forms report a failure instead of throwing. A failure partway also ends the
    // loop and is handled below, where the files already found are given up and the library
    // returned has no blocks.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt") files.push_back(it->path());
    // Every scene load reads the folder again: each problem is printed once per process.
    if (ec) {
        lib.errors.push_back("blocks: cannot read the folder " + text_file::QuotePath(dir) + " (" +
                             ec.message() + ")");
        text_file::ReportOnce(lib.errors.back());
        return lib;
    }
    // A directory is listed in no particular order. Sorting fixes the index of each template,
    // without which the same daily seed could draw different blocks on another machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        auto data = std::make_shared<BlockData>();
        std::string error;
        if (LoadBlockFile(f.string(), *data, error)) {
            lib.blocks.push_back(std::move(data));
        } else {
            // A bad file costs only its own block; the loop goes on with the next.
            lib.errors.push_back("blocks: " + text_file::QuotePath(f.filename().string()) + " " +
                                 error + "; left out");
            text_file::ReportOnce(lib.errors.back(), f.string());
        }
    }
    return lib;
}

std::string DefaultBlockDir() {
    return rt::AssetDir() + "/blocks";
}

// ---- building ----

void BuildBlock(rt::GameObject& root, const BlockData& data, const BlockHooks& hooks) {
    for (const Piece& p : data.pieces) {
        rt::GameObject& obj = root.CreateChild(PieceName(p.kind));
        obj.setLayer(p.layer);
        obj.setTag(p.tag);
        obj.setLocalPosition(p.position);
        switch (p.kind) {
            case PieceKind::Coin:
                obj.CreateChild("CoinModel");
                break;
            case PieceKind::Rocket:
                obj.CreateChild("Rockets");
                obj.CreateChild("SunShine");
                break;
            case PieceKind::Chef: {
                rt::GameObject& cook = obj.CreateChild("Cook");
                // The chef's body is an obstacle, while the parent object with the trigger keeps
                // the pickup layer.
                cook.setLayer(layers::kObstacle);
                const Vector3 centre(0.0f, kChefHeight * 0.5f, 0.0f);
                const Vector3 size(kChefWidth, kChefHeight, kChefDepth);
                cook.AddComponent<rt::Collider>(rt::ColliderShape::Box(centre, size));
                // A second collider, a trigger, wraps the solid one. The margin applies on both
                // sides, hence the doubling: 0.1 makes each dimension 0.2 larger.
                cook.AddComponent<rt::Collider>(
                    rt::ColliderShape::Box(centre, size + Vector3(2.0f * kTouchMargin)), true);
                break;
            }
            case PieceKind::Car:
                // A half turn for a car that drives toward the runner. Its box is centred in x and
                // z, so the turn leaves the bounds checked during parsing unchanged.
                if (p.speed < 0.0f)
                    obj.setLocalRotation(glm::angleAxis(glm::radians(180.0f), Vector3(0, 1, 0)));
                break;
            default:
                break;
        }
        obj.AddComponent<rt::Collider>(p.shape, p.trigger);
        if (p.kind == PieceKind::Car) {
            // As with the chef, a slightly larger trigger surrounds the solid box, sharing its
            // centre.
            rt::ColliderShape touch = p.shape;
            touch.size += Vector3(2.0f * kTouchMargin);
            obj.AddComponent<rt::Collider>(touch, true);
        }
        // Called when the object has its children and colliders, so the hook can find them. A
        // release trigger follows its car in the list, so that car is already built by then.
        if (hooks.piece) hooks.piece(obj, p, data);
    }
    if (hooks.block) hooks.block(root, data);
}

rt::Prefab MakePrefab(std::shared_ptr<const BlockData> data, const BlockHooks& hooks) {
    rt::Prefab prefab;
    prefab.name = data->name;
    // The function holds a share of the block and its own copy of the hooks, so the template stays
    // usable after the library is gone. Whatever the hooks themselves refer to must still outlive
    // it.
    prefab.build = [data, hooks](rt::GameObject& root) { BuildBlock(root, *data, hooks); };
    return prefab;
}

std::vector<rt::Prefab> MakePrefabs(const BlockLibrary& library, BlockKind kind,
                                    const BlockHooks& hooks) {
    std::vector<rt::Prefab> out;
    for (auto& b : library.OfKind(kind)) out.push_back(MakePrefab(b, hooks));
    return out;
}

namespace {

// The library's first block of a kind as a template; an empty one when there is none.
rt::Prefab FirstOfKind(const BlockLibrary& library, BlockKind kind, const BlockHooks& hooks) {
    auto blocks = library.OfKind(kind);
    // A missing kind does not stop the track: the spawner gets a named template without a build
    // function, and the window keeps its spacing.
    if (blocks.empty()) {
        text_file::ReportOnce(std::string("blocks: no ") + BlockKindName(kind) +
                              " block; using an empty one");
        return rt::Prefab{std::string(BlockKindName(kind)), {}};
    }
    return MakePrefab(blocks.front(), hooks);
}

rt::GameObject& PlaceStart(rt::Scene& scene, rt::GameObject& spawner, const rt::Prefab& prefab,
                           float z) {
    rt::GameObject& start = scene.Instantiate(prefab, &spawner);
    start.setPosition(Vector3(0.0f, 0.0f, z));
    return start;
}

}  // namespace

Track BuildTrack(rt::Scene& scene, const BlockLibrary& library, const BlockHooks& hooks,
                 rt::GameObject* runnerObject, PlayerMovement* runner,
                 const TrackOptions& options) {
    Track track;

    rt::GameObject& roadObj = scene.CreateObject("RoadSpawner");
    RoadSpawner& road = roadObj.AddComponent<RoadSpawner>();
    road.RoadBlockPrefabs = MakePrefabs(library, BlockKind::Road, hooks);
    road.PlayerTransf = runnerObject;
    // This is the same block as template 0 of the list above, and OldBlock starts at 0, so with
    // two or more templates the first one drawn differs from the block the run starts on.
    road.StartBlock =
        &PlaceStart(scene, roadObj, FirstOfKind(library, BlockKind::Road, hooks), options.startZ);

    rt::GameObject& obsObj = scene.CreateObject("Obs");
    Obs& obs = obsObj.AddComponent<Obs>();
    obs.RoadBlockPrefabs = MakePrefabs(library, BlockKind::Obstacle, hooks);
    // One template, not a list: Obs lays it for each block made in flight mode.
    obs.FlightBlock = FirstOfKind(library, BlockKind::Flight, hooks);
    obs.PlayerTransf = runnerObject;
    obs.StartBlock =
        &PlaceStart(scene, obsObj, FirstOfKind(library, BlockKind::Start, hooks), options.startZ);

    rt::GameObject& coinObj = scene.CreateObject("CoinSpawner");
    CoinSpawner& coins = coinObj.AddComponent<CoinSpawner>();
    coins.RoadBlockPrefabs = MakePrefabs(library, BlockKind::Coins, hooks);
    coins.emptyBlock = FirstOfKind(library, BlockKind::Empty, hooks);
    coins.player = runner;
    coins.PlayerTransf = runnerObject;
    // The coin window starts with the empty block, at the same z as the other two windows.
    coins.StartBlock = &PlaceStart(scene, coinObj, coins.emptyBlock, options.startZ);
    coinObj.SetActive(options.coinSpawnerActive);

    // The runner is given the Obs component itself, but for coins the object, which is what
    // SetActive works on.
    if (runner) {
        runner->obsSpawner = &obs;
        runner->coinSpawner = &coinObj;
    }
    track.road = &road;
    track.obstacles = &obs;
    track.coins = &coins;
    return track;
}

// Builds one copy of the spawners' templates and destroys them again, so that the first real
// blocks of a run find their storage already made. The spawners must have their templates by now,
// so this follows BuildTrack. A spawner missing from the track is passed over.
void WarmBlockStorage(rt::Scene& scene, const Track& track) {
    rt::GameObject& scratch = scene.CreateObject("BlockStorage");
    // Done before the first copy is made, so that the copies are built under an inactive parent.
    scratch.SetActive(false);
    auto lay = [&](const std::vector<rt::Prefab>& prefabs) {
        for (const rt::Prefab& p : prefabs) scene.Instantiate(p, &scratch);
    };
    if (track.road) lay(track.road->RoadBlockPrefabs);
    if (track.obstacles) {
        lay(track.obstacles->RoadBlockPrefabs);
        scene.Instantiate(track.obstacles->FlightBlock, &scratch);
    }
    if (track.coins) {
        lay(track.coins->RoadBlockPrefabs);
        scene.Instantiate(track.coins->emptyBlock, &scratch);
    }
    // Animators bind their bones in their first step on the road: these do it now, so that
    // what binding makes is waiting too.
    std::vector<rt::Animator*> animators;
    // The parent is inactive, so the search has to include inactive objects.
    scratch.GetComponentsInChildren(animators, true);
    // A step of zero seconds does the binding without moving the animation on.
    for (rt::Animator* a : animators) a->Step(0.0);
    // The copies are children of this object and go with it.
    scene.Destroy(scratch);
}

}  // namespace track
