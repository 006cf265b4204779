// Flat-shaded primitive shapes.
#include "procedural/art_mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <mutex>

namespace art {

// Xorshift step: a nonzero state never turns into zero, where it would stick, and the constructor
// replaces a zero seed for that reason. The order of the three shifts fixes the sequence, and with
// it the scenery placed from it.
float Rng::Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1.0 is
    // never returned.
    return static_cast<float>(s_ >> 8) * (1.0f / 16777216.0f);
}

// Cuts [0, 1) into hi - lo + 1 equal parts: for Int(0, 3) a draw of 0.8 gives 3.2, so 3. The min
// keeps hi as the limit if the product rounds up on a wide range. An empty or single-value range
// returns lo without a draw, so the sequence does not move on.
int Rng::Int(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + std::min(hi - lo, static_cast<int>(Next() * static_cast<float>(hi - lo + 1)));
}

glm::mat4 Translate(const Vector3& t) {
    return glm::translate(glm::mat4(1.0f), t);
}
// Degrees, right-handed: +90 turns +z to +x here, +y to +z in RotateX and +x to +y in RotateZ.
glm::mat4 RotateY(float d) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(d), Vector3(0, 1, 0));
}
glm::mat4 RotateX(float d) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(d), Vector3(1, 0, 0));
}
glm::mat4 RotateZ(float d) {
    return glm::rotate(glm::mat4(1.0f), glm::radians(d), Vector3(0, 0, 1));
}
glm::mat4 Scale(const Vector3& s) {
    return glm::scale(glm::mat4(1.0f), s);
}

MeshBuilder::MeshBuilder(std::string name) : mesh_(std::make_shared<rt::Mesh>()) {
    mesh_->name = std::move(name);
    stack_.push_back(glm::mat4(1.0f));
}

// Multiplied on the right, so the newest matrix acts on a point first: pushing a translation and
// then a rotation turns the shape about its own origin and then moves it.
void MeshBuilder::Push(const glm::mat4& m) {
    stack_.push_back(stack_.back() * m);
}

void MeshBuilder::Pop() {
    // The identity at the bottom stays, because Tri and transform() read back() without a check.
    if (stack_.size() > 1) stack_.pop_back();
}

// The skin function is cleared because Vertex prefers it over the bone. A negative bone switches
// skinning off for the vertices that follow.
void MeshBuilder::SetBone(int bone) {
    bone_ = bone;
    skin_ = nullptr;
}

void MeshBuilder::SetSkin(std::function<void(const Vector3&, glm::u8vec4&, glm::vec4&)> fn) {
    skin_ = std::move(fn);
    bone_ = -1;
}

// Takes a position already in model space. The per-vertex arrays must grow together; the bone
// arrays stay empty until the first skinned vertex.
void MeshBuilder::Vertex(const Vector3& p, const Vector3& n, const Color& c) {
    rt::Mesh& m = *mesh_;
    // Taken before the position is pushed, so the size is the new vertex's own index.
    m.indices.push_back(static_cast<uint32_t>(m.positions.size()));
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.colors.push_back(c);
    m.glow.push_back(glow_);
    if (skin_ || bone_ >= 0) {
        // Vertices added before skinning began get bone 0.
        while (m.boneIndices.size() + 1 < m.positions.size()) {
            m.boneIndices.emplace_back(0);
            m.boneWeights.emplace_back(1, 0, 0, 0);
        }
        glm::u8vec4 idx(0);
        glm::vec4 w(1, 0, 0, 0);
        if (skin_)
            skin_(p, idx, w);
        else
            idx = glm::u8vec4(static_cast<uint8_t>(bone_), 0, 0, 0);
        // Weights are scaled to add up to 1: (2, 2, 0, 0) becomes (0.5, 0.5, 0, 0). If the sum is
        // not positive, the first index gets the full weight instead of a division by zero.
        const float sum = w.x + w.y + w.z + w.w;
        m.boneIndices.push_back(idx);
        m.boneWeights.push_back(sum > 0.0f ? w / sum : glm::vec4(1, 0, 0, 0));
    }
}

void MeshBuilder::Tri(const Vector3& a0, const Vector3& b0, const Vector3& c0) {
    const glm::mat4& t = stack_.back();
    Vector3 a = Vector3(t * glm::vec4(a0, 1.0f));
    Vector3 b = Vector3(t * glm::vec4(b0, 1.0f));
    Vector3 c = Vector3(t * glm::vec4(c0, 1.0f));
    if (glm::determinant(glm::mat3(t)) < 0.0f) std::swap(b, c);  // a mirror keeps faces outward
    // The normal comes from the transformed corners, so it stays right under uneven scaling, where
    // a rotated normal would not.
    const Vector3 cr = glm::cross(b - a, c - a);
    const float len = glm::length(cr);
    // Written as a negation so that a NaN length is rejected too. Shapes rely on this to drop
    // collapsed faces, and such a face draws no random number.
    if (!(len > 1e-12f)) return;  // degenerate
    const Vector3 n = cr / len;
    // While Instead runs the full version, a face still takes the one draw it would have taken for
    // its jitter, but adds no vertices. This has to stay in step with the draw below, or later
    // faces change shade.
    if (muted_) {
        if (jitter_ > 0.0f) rng_.Next();
        return;
    }
    Color col = colorFn_ ? colorFn_((a + b + c) / 3.0f, n) : color_;
    if (jitter_ > 0.0f) {
        // A jitter of 0.04 gives a factor from 0.96 up to just under 1.04, one for the whole face;
        // alpha is left alone.
        const float k = 1.0f + jitter_ * (rng_.Next() * 2.0f - 1.0f);
        col = Color(glm::clamp(Vector3(col) * k, Vector3(0.0f), Vector3(1.0f)), col.a);
    }
    Vertex(a, n, col);
    Vertex(b, n, col);
    Vertex(c, n, col);
}

// Split along a-c. Each half gets its own normal, colour and jitter draw, so corners out of plane
// show as a fold.
void MeshBuilder::Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    Tri(a, b, c);
    Tri(a, c, d);
}

void MeshBuilder::Box(const Vector3& center, const Vector3& size) {
    TaperedBox(center, size, 1.0f, 1.0f);
}

void MeshBuilder::TaperedBox(const Vector3& c, const Vector3& size, float tx, float tz) {
    const Vector3 h = size * 0.5f;
    auto P = [&](float sx, float sy, float sz) {
        // Only the top corners are scaled: with size.x = 2 and tx = 0.5 the bottom spans -1 to 1
        // and the top -0.5 to 0.5. With both factors 0 the top collapses and Tri drops its faces.
        const float kx = sy > 0 ? tx : 1.0f, kz = sy > 0 ? tz : 1.0f;
        return c + Vector3(sx * h.x * kx, sy * h.y, sz * h.z * kz);
    };
    Quad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1));      // +x
    Quad(P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), P(-1, -1, -1));  // -x
    Quad(P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1));      // +y
    Quad(P(-1, -1, 1), P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1));  // -y
    Quad(P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), P(-1, -1, 1));      // +z
    Quad(P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1));  // -z
}

void MeshBuilder::Cylinder(const Vector3& base, float r0, float r1, float height, int segs,
                           bool caps) {
    segs = std::max(3, segs);
    const Vector3 top = base + Vector3(0, height, 0);
    for (int i = 0; i < segs; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / segs;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / segs;
        const Vector3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
        const Vector3 b0 = base + d0 * r0, b1 = base + d1 * r0;
        const Vector3 t0 = top + d0 * r1, t1 = top + d1 * r1;
        // A zero top radius makes a cone with one triangle per segment. A zero bottom radius needs
        // no such case, as the collapsed half of the quad is dropped by Tri.
        if (r1 > 0.0f)
            Quad(b0, t0, t1, b1);
        else
            Tri(b0, t0, b1);
        if (caps && r1 > 0.0f) Tri(top, t1, t0);
        if (caps && r0 > 0.0f) Tri(base, b0, b1);
    }
}

namespace {
struct Ico {
    std::vector<Vector3> v;
    std::vector<glm::uvec3> f;
};

// Builds each detail level once; every split makes four faces of one, so levels 0 to 3 have 20,
// 80, 320 and 1280. The returned reference is used after the lock is released, which holds because
// std::map never moves its entries and none are erased or changed here.
const Ico& Icosphere(int detail) {
    static std::mutex m;
    static std::map<int, Ico> cache;
    std::lock_guard<std::mutex> lock(m);
    auto it = cache.find(detail);
    if (it != cache.end()) return it->second;
    Ico ico;
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    ico.v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
             {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (auto& p : ico.v) p = glm::normalize(p);
    ico.f = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
             {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int d = 0; d < detail; ++d) {
        // Neighbouring faces share an edge, so its midpoint is remembered: the first split adds 30
        // vertices, not 60.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
        auto midpoint = [&](uint32_t a, uint32_t b) {
            // Neighbours walk a shared edge in opposite directions; sorting the ends gives both
            // the same key.
            auto key = std::minmax(a, b);
            auto f = mid.find(key);
            if (f != mid.end()) return f->second;
            ico.v.push_back(glm::normalize(ico.v[a] + ico.v[b]));
            const uint32_t i = static_cast<uint32_t>(ico.v.size() - 1);
            mid.emplace(key, i);
            return i;
        };
        std::vector<glm::uvec3> next;
        for (const auto& f : ico.f) {
            const uint32_t a = midpoint(f.x, f.y), b = midpoint(f.y, f.z), c = midpoint(f.z, f.x);
            // Three corner triangles and the middle one, all wound like the parent so that they
            // still face outward.
            next.push_back({f.x, a, c});
            next.push_back({f.y, b, a});
            next.push_back({f.z, c, b});
            next.push_back({a, b, c});
        }
        ico.f.swap(next);
    }
    return cache.emplace(detail, std::move(ico)).first->second;
}

// Rounding to thousandths gives nearly equal positions the same value. The rotations between the
// axes keep swapped coordinates from cancelling out. The result lies in [0, 1).
float Hash3(const Vector3& p, uint32_t seed) {
    const int32_t x = static_cast<int32_t>(std::lround(p.x * 1000.0f));
    const int32_t y = static_cast<int32_t>(std::lround(p.y * 1000.0f));
    const int32_t z = static_cast<int32_t>(std::lround(p.z * 1000.0f));
    uint32_t h = seed * 0x9e3779b9u;
    h ^= static_cast<uint32_t>(x) * 0x85ebca6bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xc2b2ae35u;
    h = (h << 11) | (h >> 21);
    h ^= static_cast<uint32_t>(z) * 0x27d4eb2fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}
}  // namespace

void MeshBuilder::Sphere(const Vector3& c, const Vector3& radii, int detail, float lumps,
                         uint32_t seed) {
    const Ico& ico = Icosphere(std::clamp(detail, 0, 3));
    std::vector<Vector3> p(ico.v.size());
    for (size_t i = 0; i < p.size(); ++i) {
        // Hashed on the unit direction, so the lumps do not depend on place or size, and a corner
        // shared by two detail levels moves alike in both. With lumps 0.16 a hash of 0.75 gives
        // 1.08.
        const float k = lumps > 0.0f ? 1.0f + lumps * (Hash3(ico.v[i], seed) * 2.0f - 1.0f) : 1.0f;
        p[i] = c + ico.v[i] * radii * k;
    }
    for (const auto& f : ico.f) Tri(p[f.x], p[f.y], p[f.z]);
}

void MeshBuilder::Disc(const Vector3& c, const Vector3& normal, float r, int segs) {
    const Vector3 n = glm::normalize(normal);
    // The helper axis must not be parallel to n, or the cross product vanishes; x takes over when
    // n is near vertical.
    const Vector3 o = std::fabs(n.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    const Vector3 u = glm::normalize(glm::cross(o, n));
    // u, v and n form a right-handed frame, so rising angles run counter-clockwise seen from the
    // side n points to.
    const Vector3 v = glm::cross(n, u);
    segs = std::max(3, segs);
    for (int i = 0; i < segs; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / segs;
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / segs;
        Tri(c, c + (u * std::cos(a0) + v * std::sin(a0)) * r,
            c + (u * std::cos(a1) + v * std::sin(a1)) * r);
    }
}

void MeshBuilder::Roof(const Vector3& b, float w, float d, float h, float o) {
    const float x = w * 0.5f + o, z = d * 0.5f + o;
    const Vector3 lf = b + Vector3(-x, 0, -z), lb = b + Vector3(-x, 0, z);
    const Vector3 rf = b + Vector3(x, 0, -z), rb = b + Vector3(x, 0, z);
    const Vector3 tf = b + Vector3(0, h, -z), tb = b + Vector3(0, h, z);
    Quad(lf, lb, tb, tf);  // left slope
    Quad(rb, rf, tf, tb);  // right slope
    // Underside, so the eaves are not see-through from below.
    Quad(lf, tf, tb, lb);
    Quad(rf, rb, tb, tf);
    // Gable ends sit inside the overhang.
    const Vector3 gl = b + Vector3(-w * 0.5f, 0, -d * 0.5f),
                  gr = b + Vector3(w * 0.5f, 0, -d * 0.5f);
    // Gives the gable the same pitch as the slopes: w = 4, o = 0.5 and h = 2 make x = 2.5 and gh =
    // 1.6, so the gable stays 0.4 below the roof.
    const float gh = h * (w * 0.5f) / x;
    Tri(gl, b + Vector3(0, gh, -d * 0.5f), gr);
    const Vector3 bl = b + Vector3(-w * 0.5f, 0, d * 0.5f), br = b + Vector3(w * 0.5f, 0, d * 0.5f);
    Tri(br, b + Vector3(0, gh, d * 0.5f), bl);
}

void MeshBuilder::Star(const Vector3& c, float ro, float ri, float depth) {
    Vector3 pts[10];
    for (int i = 0; i < 10; ++i) {
        // Starts at a quarter turn, so the first point is up along +y; even corners are tips and
        // odd ones notches.
        const float a = 1.5707963f + 6.2831853f * static_cast<float>(i) / 10.0f;
        const float r = (i % 2 == 0) ? ro : ri;
        pts[i] = Vector3(std::cos(a) * r, std::sin(a) * r, 0.0f);
    }
    const Vector3 f(0, 0, -depth * 0.5f), k(0, 0, depth * 0.5f);
    for (int i = 0; i < 10; ++i) {
        const Vector3& p0 = pts[i];
        const Vector3& p1 = pts[(i + 1) % 10];
        Tri(c + f, c + p1 + f, c + p0 + f);  // front, facing -z
        Tri(c + k, c + p0 + k, c + p1 + k);  // back, facing +z
        // The rim between the two faces; at zero depth Tri drops it.
        Quad(c + p0 + f, c + p1 + f, c + p1 + k, c + p0 + k);
    }
}

rt::MeshPtr MeshBuilder::Build() {
    rt::MeshPtr out = mesh_;
    // Vertices added after skinning was switched off have no bone data yet; they get bone 0 so
    // that the arrays match the positions in length.
    if (!out->boneWeights.empty())
        while (out->boneWeights.size() < out->positions.size()) {
            out->boneIndices.emplace_back(0);
            out->boneWeights.emplace_back(1, 0, 0, 0);
        }
    out->RecalculateBounds();
    mesh_ = std::make_shared<rt::Mesh>();
    mesh_->name = out->name;
    // Only the mesh and the transforms start afresh. Colour, glow, jitter, skinning, the colour
    // function and the random state carry over to the next mesh.
    stack_.assign(1, glm::mat4(1.0f));
    return out;
}

}  // namespace art
