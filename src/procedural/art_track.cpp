// The road, its scenery, the obstacles, the coin and the cars.
#include <cmath>
#include <cstdio>

#include "procedural/art_internal.h"

namespace art {

namespace {

// Makes the meshes and materials of the track and hangs them on game objects. The Build functions
// ask the cache for a mesh by key, and the function passed along fills a MeshBuilder only when
// that key is new, so objects with equal keys share one mesh. Whatever changes the shape must
// therefore be part of the key. Road blocks and walls also lose their unseen faces and are then
// cut into chunks. Scenery comes from random streams with fixed seeds, so one more or one less
// draw changes everything placed after it.
constexpr float kHalf = kRoadBlockLength * 0.5f;
constexpr float kTwoPi = 6.2831853f;
// Long meshes come in chunks of about this length along z: the camera draws the ones it sees.
constexpr float kChunkLength = 5.0f;

// A triangle turned to face upwards, whatever order its corners came in.
void TriUp(MeshBuilder& b, const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    // Only the sign of the upward part matters, and swapping two corners flips it. Grass relies on
    // this, since its corner order is mirrored on the left side.
    if (glm::cross(p1 - p0, p2 - p0).y >= 0.0f)
        b.Tri(p0, p1, p2);
    else
        b.Tri(p0, p2, p1);
}

// A horizontal rectangle facing up.
void FlatQuad(MeshBuilder& b, float x0, float x1, float z0, float z1, float y) {
    // Faces up only when x0 < x1 and z0 < z1; with one pair swapped it would face down.
    b.Quad({x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0});
}

// Ground height beside the road; it repeats every block length so any two blocks meet.
float Terrain(float x, float z) {
    const float ax = std::fabs(x);
    const float w = kTwoPi * z / kRoadBlockLength;
    // The waves use 1, 2 and 3 times w, and w grows by a full turn over a block, so both ends get
    // the same height. A factor such as 2.5 would leave a step between blocks.
    const float hills = 1.4f + 1.1f * std::sin(2.0f * w + ax * 0.21f) +
                        0.6f * std::sin(3.0f * w - ax * 0.13f + 1.3f) +
                        0.7f * std::cos(w + ax * 0.05f + (x < 0 ? 2.0f : 0.0f));
    // The ground stays flat up to 10 from the middle and the hills reach full height at 28.
    const float near = glm::smoothstep(10.0f, 28.0f, ax);
    const float far = glm::smoothstep(32.0f, 70.0f, ax);
    // Dips below zero are cut off, so the land never sinks under road level. The far term adds up
    // to 5 more between 32 and 70.
    return near * std::max(0.0f, hills) * 1.3f + far * 5.0f;
}

// A tiny blossom: an octahedron, which at a few pixels reads as the rounder ball it stands for.
void Blossom(MeshBuilder& b, const Vector3& c, float r) {
    const Vector3 x(r, 0, 0), y(0, r, 0), z(0, 0, r);
    for (float sy : {1.0f, -1.0f})
        for (int q = 0; q < 4; ++q) {
            // The four steps of q go around the y axis, e0 and e1 being neighbouring corners,
            // which makes eight faces with both halves.
            const Vector3 e0 = q == 0 ? x : q == 1 ? z : q == 2 ? -x : -z;
            const Vector3 e1 = q == 0 ? z : q == 1 ? -x : q == 2 ? -z : x;
            // Counter-clockwise seen from outside, above and below.
            if (sy > 0)
                b.Tri(c + y, c + e1, c + e0);
            else
                b.Tri(c - y, c + e0, c + e1);
        }
}

// Takes out faces no camera sees: undersides resting on the ground and, for a mesh seen only
// by the runner's camera (behind and above the runner, looking down the road along +z), the
// faces turned along +z, which always show it their back. The bend of the world tilts faces
// too little to change either.
// Keeps the triangles of a mesh as built (three corners of its own each, no submeshes) for which
// `keep(first corner)` holds.
template <class Keep>
void KeepTriangles(rt::Mesh& m, Keep keepTriangle) {
    const size_t n = m.positions.size();
    if (!m.submeshes.empty() || m.indices.size() != n || n % 3 != 0) return;
    std::vector<uint32_t> keep;
    keep.reserve(n);
    for (size_t t = 0; t < n; t += 3)
        if (keepTriangle(t))
            for (size_t k = 0; k < 3; ++k) keep.push_back(static_cast<uint32_t>(t + k));
    auto compact = [&](auto& v) {
        if (v.size() != n) return;
        for (size_t i = 0; i < keep.size(); ++i) v[i] = v[keep[i]];
        v.resize(keep.size());
    };
    compact(m.positions);
    compact(m.normals);
    compact(m.colors);
    compact(m.uvs);
    compact(m.glow);
    compact(m.boneIndices);
    compact(m.boneWeights);
    m.indices.resize(keep.size());
    for (size_t i = 0; i < keep.size(); ++i) m.indices[i] = static_cast<uint32_t>(i);
    m.RecalculateBounds();
}

void DropUnseenFaces(rt::Mesh& m, bool seenFromBehind) {
    KeepTriangles(m, [&](size_t t) {
        const Vector3 nrm = m.normals[t];
        const float top = std::max({m.positions[t].y, m.positions[t + 1].y, m.positions[t + 2].y});
        const bool away = seenFromBehind && nrm.z > 0.99f;
        const bool underside = nrm.y < -0.99f && top <= 0.15f;
        return !(away || underside);
    });
}

// A lumpy ball of MeshBuilder::Sphere.
struct Puff {
    Vector3 at;
    Vector3 radii;
    float lumps;
    int detail;  // 0: an icosahedron; 1: split once
};

// Takes out the triangles buried inside one of the balls: no view shows them. A ball surely
// holds the ellipsoid of its corners pulled in by the lumps and by its faces (split once: each
// within 20 degrees of its corners; not split: its faces are 0.79 of the way out at the
// nearest); a triangle with its corners in that is in it whole.
void DropBuried(rt::Mesh& m, const std::vector<Puff>& puffs) {
    auto inside = [](const Puff& f, const Vector3& p) {
        const float faces = f.detail > 0 ? 0.9f : 0.78f;
        return glm::length((p - f.at) / f.radii) < (1.0f - f.lumps) * faces;
    };
    KeepTriangles(m, [&](size_t t) {
        for (const Puff& f : puffs)
            if (inside(f, m.positions[t]) && inside(f, m.positions[t + 1]) &&
                inside(f, m.positions[t + 2]))
                return false;
        return true;
    });
}

float Hash2(float x, float z) {
    const float h = std::sin(x * 12.9898f + z * 78.233f) * 43758.5453f;
    // Subtracting the floor gives a fraction from 0 up to 1 for negative values too: -2.3 becomes
    // 0.7.
    return h - std::floor(h);
}

void Road(MeshBuilder& b) {
    const Color asphalt = Rgb(92, 97, 110), line = Rgb(246, 246, 236);
    const Color kerb = Rgb(226, 226, 226), kerbRed = Rgb(232, 84, 76);
    const Color pave1 = Rgb(214, 198, 180), pave2 = Rgb(202, 186, 168);
    const int segs = 20;
    const float seg = kRoadBlockLength / segs;
    for (int i = 0; i < segs; ++i) {
        const float z0 = -kHalf + seg * static_cast<float>(i), z1 = z0 + seg;
        const float lx[4] = {-3.3f, -1.0f, 1.0f, 3.3f};
        for (int lane = 0; lane < 3; ++lane) {
            // Each lane tile gets its own fixed shade, between 0.97 and 1.03 times the asphalt
            // colour.
            const float k = 0.97f + 0.06f * Hash2(static_cast<float>(i), static_cast<float>(lane));
            b.SetColor(Color(Vector3(asphalt) * k, 1.0f));
            FlatQuad(b, lx[lane], lx[lane + 1], z0, z1, 0.0f);
        }
        // Edge lines.
        b.SetColor(line);
        // Lifted by 0.012 so that the paint and the asphalt don't fight for the same depth.
        FlatQuad(b, -3.12f, -3.0f, z0, z1, 0.012f);
        FlatQuad(b, 3.0f, 3.12f, z0, z1, 0.012f);
        // Kerbs, red and white, then paving stones.
        for (float s : {-1.0f, 1.0f}) {
            for (int h = 0; h < 2; ++h) {
                const float za = z0 + seg * 0.5f * static_cast<float>(h);
                // i * 2 + h counts the half segments. A block has 40, an even number, so it starts
                // white, ends red and the pattern runs on into the next block.
                b.SetColor((i * 2 + h) % 2 == 0 ? kerb : kerbRed);
                // The kerb reaches from 3.30 to 3.54, exactly between the asphalt's edge and the
                // paving.
                b.Box({s * 3.42f, 0.07f, za + seg * 0.25f}, {0.24f, 0.14f, seg * 0.5f});
            }
            for (int t = 0; t < 3; ++t) {
                const float zt = z0 + seg * static_cast<float>(t) / 3.0f;
                b.SetColor((i * 3 + t) % 2 == 0 ? pave1 : pave2);
                // The ends are given per side and not multiplied by s, because FlatQuad needs the
                // smaller x first.
                const float xa = s < 0 ? -5.0f : 3.54f, xb = s < 0 ? -3.54f : 5.0f;
                FlatQuad(b, xa, xb, zt, zt + seg / 3.0f, 0.1f);
            }
            // The paving's outer edge down to the grass.
            b.SetColor(pave2);
            // The drop ends at -0.05, the height to which Grass lowers its innermost edge. The
            // corner order differs per side so that the face looks away from the road.
            const float xe = s * 5.0f;
            if (s > 0)
                b.Quad({xe, 0.1f, z0}, {xe, 0.1f, z1}, {xe, -0.05f, z1}, {xe, -0.05f, z0});
            else
                b.Quad({xe, -0.05f, z0}, {xe, -0.05f, z1}, {xe, 0.1f, z1}, {xe, 0.1f, z0});
        }
    }
    // Dashed lane lines.
    b.SetColor(line);
    // Dashes are 3 long with gaps of 3. The condition leaves out a dash that would stick out past
    // the end of the block.
    for (float z = -kHalf + 1.0f; z + 3.0f <= kHalf; z += 6.0f)
        for (float x : {-1.0f, 1.0f}) FlatQuad(b, x - 0.07f, x + 0.07f, z, z + 3.0f, 0.012f);
}

void Grass(MeshBuilder& b) {
    // Columns start at the paving's edge and widen from 1.6 to 16, so the triangles go where the
    // camera is close.
    const float xs[] = {5.0f,  6.6f,  8.6f,  11.0f, 14.0f, 18.0f,
                        23.0f, 29.0f, 36.0f, 45.0f, 56.0f, 72.0f};
    const int nx = static_cast<int>(sizeof(xs) / sizeof(xs[0]));
    const int nz = 20;
    const Color g0 = Rgb(118, 200, 84), g1 = Rgb(102, 188, 76), g2 = Rgb(140, 210, 92),
                hill = Rgb(160, 212, 96);
    for (float s : {-1.0f, 1.0f})
        for (int i = 0; i + 1 < nx; ++i)
            for (int j = 0; j < nz; ++j) {
                const float xa = s * xs[i], xb = s * xs[i + 1];
                // Worked out from j instead of being added up, so neighbouring cells get the same
                // edge and the last one ends at the block's end.
                const float za = -kHalf + kRoadBlockLength * static_cast<float>(j) / nz;
                const float zb = -kHalf + kRoadBlockLength * static_cast<float>(j + 1) / nz;
                auto P = [](float x, float z) {
                    // Only the column at 5.0 is under the 5.1 limit. It is lowered to meet the
                    // foot of the paving's edge.
                    return Vector3(x, Terrain(x, z) - (std::fabs(x) < 5.1f ? 0.05f : 0.0f), z);
                };
                const Vector3 a = P(xa, za), c = P(xb, zb), d = P(xa, zb), e = P(xb, za);
                for (int t = 0; t < 2; ++t) {
                    const float r = Hash2(xa * 1.7f + static_cast<float>(t), za);
                    Color col = r < 0.33f ? g0 : (r < 0.66f ? g1 : g2);
                    const float hgt = (a.y + c.y) * 0.5f;
                    // Higher ground turns towards the hill colour: a height of 3 mixes in half,
                    // and from 3.6 up it stays at 0.6.
                    col = glm::mix(col, hill, glm::clamp(hgt / 6.0f, 0.0f, 0.6f));
                    b.SetColor(col);
                    if (t == 0)
                        TriUp(b, a, d, c);
                    else
                        TriUp(b, a, c, e);
                }
            }
}

// A round part of the scenery: an icosahedron split once, or in a far block not at all (its
// corners are among those of the split one).
void RoundPart(MeshBuilder& b, bool far, const Vector3& at, const Vector3& radii, float lumps,
               uint32_t seed) {
    auto split = [&] { b.Sphere(at, radii, 1, lumps, seed); };
    if (far)
        b.Instead(split, [&] { b.Sphere(at, radii, 0, lumps, seed); });
    else
        split();
}

// A small part that only a near block has.
template <class Part>
void NearOnly(MeshBuilder& b, bool far, Part part) {
    if (far)
        b.Instead(part, [] {});
    else
        part();
}

void RoundTree(MeshBuilder& b, const Vector3& p, float size, Rng& rng, bool far) {
    const Color trunk = Rgb(140, 92, 58);
    const Color leaves[] = {Rgb(88, 176, 72), Rgb(110, 192, 70), Rgb(74, 160, 80),
                            Rgb(150, 200, 70)};
    b.SetColor(trunk);
    b.Cylinder(p, 0.2f * size, 0.14f * size, 1.5f * size, 6);
    b.SetColor(leaves[rng.Int(0, 3)]);
    RoundPart(b, far, p + Vector3(0, 2.2f * size, 0), Vector3(1.2f, 1.1f, 1.2f) * size, 0.16f,
              static_cast<uint32_t>(rng.Int(1, 9999)));
    if (rng.Next() < 0.5f) {
        b.SetColor(leaves[rng.Int(0, 3)]);
        RoundPart(b, far, p + Vector3(0.5f, 2.9f, 0.2f) * size, Vector3(0.75f) * size, 0.15f,
                  static_cast<uint32_t>(rng.Int(1, 9999)));
    }
}

void PineTree(MeshBuilder& b, const Vector3& p, float size, Rng& rng) {
    b.SetColor(Rgb(120, 80, 52));
    b.Cylinder(p, 0.18f * size, 0.12f * size, 1.0f * size, 5);
    const Color greens[] = {Rgb(52, 142, 82), Rgb(62, 156, 88), Rgb(44, 128, 76)};
    b.SetColor(greens[rng.Int(0, 2)]);
    for (int k = 0; k < 3; ++k) {
        // Cones start at 0.8, 1.8 and 2.8 and are 1.7 high, so each one reaches 0.7 into the next
        // and the trunk stays hidden between them.
        const float y = (0.8f + 1.0f * static_cast<float>(k)) * size;
        const float r = (1.35f - 0.32f * static_cast<float>(k)) * size;
        b.Cylinder(p + Vector3(0, y, 0), r, 0.0f, 1.7f * size, 7);
    }
}

void Bush(MeshBuilder& b, const Vector3& p, float size, Rng& rng, bool far) {
    const Color greens[] = {Rgb(96, 180, 70), Rgb(80, 166, 74), Rgb(120, 196, 80)};
    b.SetColor(greens[rng.Int(0, 2)]);
    RoundPart(b, far, p + Vector3(0, 0.35f * size, 0), Vector3(0.75f, 0.55f, 0.7f) * size, 0.2f,
              static_cast<uint32_t>(rng.Int(1, 9999)));
    if (rng.Next() < 0.6f) {
        const Color flowers[] = {Rgb(255, 120, 170), Rgb(255, 228, 80), Rgb(255, 255, 255),
                                 Rgb(190, 130, 255)};
        b.SetColor(flowers[rng.Int(0, 3)]);
        for (int k = 0; k < 5; ++k) {
            const float a = rng.Range(0.0f, kTwoPi);
            const Vector3 at(std::cos(a) * 0.55f * size, (0.5f + rng.Range(0.0f, 0.3f)) * size,
                             std::sin(a) * 0.5f * size);
            NearOnly(b, far, [&] { Blossom(b, p + at, 0.08f); });
        }
    }
}

void Fence(MeshBuilder& b, float x, float z0, float z1, bool far) {
    b.SetColor(Rgb(250, 250, 246));
    for (float z = z0; z <= z1 + 1e-3f; z += 0.5f) {
        b.Box({x, 0.42f, z}, {0.07f, 0.84f, 0.12f});
        NearOnly(b, far, [&] { b.Cylinder({x, 0.84f, z}, 0.07f, 0.0f, 0.12f, 4); });
    }
    for (float y : {0.3f, 0.64f}) b.Box({x, y, (z0 + z1) * 0.5f}, {0.05f, 0.08f, z1 - z0 + 0.1f});
}

void House(MeshBuilder& b, const Vector3& p, float side, Rng& rng) {
    const Color walls[] = {Rgb(255, 226, 168), Rgb(250, 170, 150), Rgb(170, 214, 250),
                           Rgb(255, 246, 220), Rgb(196, 232, 170)};
    const Color roofs[] = {Rgb(220, 76, 62), Rgb(90, 110, 170), Rgb(160, 96, 64),
                           Rgb(240, 130, 60)};
    const float w = rng.Range(4.2f, 5.4f), d = rng.Range(4.6f, 6.4f), h = rng.Range(2.6f, 3.4f);
    const Color wall = walls[rng.Int(0, 4)];
    b.SetColor(wall);
    // The walls reach from 0.6 below p up to h, so no gap shows where the ground slopes under the
    // house.
    b.Box(p + Vector3(0, h * 0.5f - 0.3f, 0), {w, h + 0.6f, d});
    b.SetColor(roofs[rng.Int(0, 3)]);
    b.Roof(p + Vector3(0, h - 0.3f, 0), w, d, rng.Range(1.5f, 2.1f), 0.35f);
    // Chimney.
    b.SetColor(Rgb(180, 110, 90));
    b.Box(p + Vector3(w * 0.2f, h + 1.2f, d * 0.25f), {0.5f, 1.4f, 0.5f});
    // The side facing the road: a door and windows with white frames.
    const float fx = p.x - side * (w * 0.5f + 0.04f);
    b.SetColor(Rgb(150, 96, 60));
    // fx is the wall that looks to the road: towards -x for a house on the right, +x for one on
    // the left. The door reaches slightly into the wall, so no gap opens.
    b.Box({fx, p.y + 0.75f, p.z}, {0.1f, 1.5f, 0.9f});
    for (float dz : {-d * 0.3f, d * 0.3f}) {
        b.SetColor(Rgb(255, 255, 255));
        b.Box({fx, p.y + 1.5f, p.z + dz}, {0.08f, 1.0f, 1.0f});
        b.SetColor(Rgb(110, 170, 220));
        // The pane is moved 0.02 further towards the road than the frame, so its front isn't in
        // the same plane as the white.
        b.Box({fx - side * 0.02f, p.y + 1.5f, p.z + dz}, {0.08f, 0.8f, 0.8f});
    }
}

void Rock(MeshBuilder& b, const Vector3& p, float size, Rng& rng) {
    b.SetColor(Rgb(170, 170, 176));
    // Centred on p, so about half of the rock is underground. Detail 0 leaves the plain 20 faces.
    b.Sphere(p, Vector3(0.7f, 0.45f, 0.6f) * size, 0, 0.25f, rng.Int(1, 9999));
}

// The scenery of one side (s = -1 left, +1 right); `far`: lighter, where it fades out.
void Scenery(MeshBuilder& b, int variant, float s, Rng& rng, bool far) {
    const float zMin = -kHalf + 2.5f, zMax = kHalf - 2.5f;
    // Near the road: bushes and fences.
    if (variant != 2) {
        const float f0 = rng.Range(zMin, -5.0f), f1 = f0 + rng.Range(14.0f, 26.0f);
        Fence(b, s * 5.6f, f0, std::min(f1, zMax), far);
    }
    for (int k = 0; k < 7; ++k)
        Bush(b, {s * rng.Range(5.8f, 7.6f), 0.0f, rng.Range(zMin, zMax)}, rng.Range(0.8f, 1.3f),
             rng, far);
    // Houses on the first row in variant 0, some in 1.
    const int houses = variant == 0 ? 3 : (variant == 1 ? 1 : 0);
    for (int k = 0; k < houses; ++k) {
        const float z = -kHalf + kRoadBlockLength * (static_cast<float>(k) + 0.5f) / houses +
                        rng.Range(-3.0f, 3.0f);
        const float x = s * rng.Range(11.5f, 13.5f);
        House(b, {x, Terrain(x, z), std::clamp(z, zMin + 2.0f, zMax - 2.0f)}, s, rng);
    }
    // Trees: round ones in the villages, pines in the woods.
    const int trees = variant == 2 ? 22 : 12;
    for (int k = 0; k < trees; ++k) {
        const float x = s * rng.Range(variant == 2 ? 8.0f : 8.5f, 40.0f);
        const float z = rng.Range(zMin, zMax);
        if (variant == 0 && std::fabs(x) > 9.5f && std::fabs(x) < 16.0f)
            continue;  // the houses' row
        const Vector3 p(x, Terrain(x, z) - 0.1f, z);
        const float size = rng.Range(0.8f, 1.35f);
        if (variant == 2 || rng.Next() < 0.3f)
            PineTree(b, p, size * 1.1f, rng);
        else
            RoundTree(b, p, size, rng, far);
    }
    for (int k = 0; k < 4; ++k) {
        const float x = s * rng.Range(7.0f, 30.0f), z = rng.Range(zMin, zMax);
        Rock(b, {x, Terrain(x, z), z}, rng.Range(0.5f, 1.1f), rng);
    }
}

// Laid along the road: seen from behind only.
bool AlongTheRoad(const rt::GameObject& root) {
    // w is the cosine of half the turning angle, so this lets through about half a degree. The
    // absolute value is needed because a quaternion and its negative are the same rotation.
    return std::fabs(root.rotation().w) > 0.99999f;
}

// Where a road block's chunks are drawn in less detail: well into the far fade, where they
// have begun to dissolve and a blossom or a post's tip is a pixel or two.
constexpr float kFarRoadFrom = 58.0f;

rt::MeshPtr MakeRoadBlock(int variant, bool seenFromBehind, bool far) {
    MeshBuilder b((far ? "RoadBlockFar" : "RoadBlock") + std::to_string(variant));
    Road(b);
    b.SetFacetJitter(0.03f);
    Grass(b);
    b.SetFacetJitter(0.04f);
    Rng rng(static_cast<uint32_t>(1000 + variant * 77));
    Scenery(b, variant, -1.0f, rng, far);
    Scenery(b, variant, 1.0f, rng, far);
    rt::MeshPtr mesh = b.Build();
    DropUnseenFaces(*mesh, seenFromBehind);
    mesh->MakeChunks(kChunkLength);
    if (far) return mesh;
    // The road and the grass span the block in both, so their chunks cover the same lengths.
    rt::MeshPtr lighter = MakeRoadBlock(variant, seenFromBehind, true);
    if (lighter->chunks.size() == mesh->chunks.size()) {
        mesh->farVariant = lighter;
        mesh->farDistance = kFarRoadFrom;
    }
    return mesh;
}

rt::MeshPtr WindTowerMesh() {
    return detail::CachedMesh("WindTower", [] {
        MeshBuilder b("WindTower");
        b.SetColor(Rgb(246, 246, 250));
        // The tower runs from -0.5 to 14.5, with its foot in the ground and its top inside the box
        // centred at 14.6.
        b.Cylinder({0, -0.5f, 0}, 0.55f, 0.28f, 15.0f, 8);
        b.Box({0, 14.6f, 0.2f}, {0.9f, 0.9f, 2.0f});
        b.SetColor(Rgb(210, 210, 220));
        b.Cylinder({0, -0.5f, 0}, 1.1f, 1.0f, 0.6f, 8);
        return b.Build();
    });
}

rt::MeshPtr WindRotorMesh() {
    return detail::CachedMesh("WindRotor", [] {
        MeshBuilder b("WindRotor");
        b.SetColor(Rgb(250, 250, 252));
        b.Cylinder({0, -0.2f, 0}, 0.4f, 0.0f, 1.0f, 8);
        for (int k = 0; k < 3; ++k) {
            // The blades are laid out flat around the y axis, a third of a turn apart. Pop takes
            // each turn back, otherwise they would add up.
            b.Push(RotateY(120.0f * static_cast<float>(k)));
            b.SetColor(Rgb(250, 250, 252));
            b.TaperedBox({3.3f, 0, 0}, {6.0f, 0.12f, 0.6f}, 1.0f, 1.0f);
            b.SetColor(Rgb(236, 80, 70));
            // The red tip starts at 6.3, right where the blade ends.
            b.Box({6.55f, 0, 0}, {0.5f, 0.13f, 0.45f});
            b.Pop();
        }
        return b.Build();
    });
}

}  // namespace

void BuildWindGenerator(rt::GameObject& root) {
    root.AddComponent<rt::MeshRenderer>(WindTowerMesh(), VertexColorMaterial());
    // The rotor is an object of its own, so it can turn without the tower.
    rt::GameObject& rotor = root.CreateChild("Rotor");
    // Matches the tower mesh: the same height as its top box, and 0.1 in front of that box's end
    // at z -0.8.
    rotor.setLocalPosition({0, 14.6f, -0.9f});
    // The rotor's own y axis points along -z (towards the runner): the blades face the road.
    rotor.setLocalRotation(glm::angleAxis(glm::radians(-90.0f), Vector3(1, 0, 0)));
    rotor.AddComponent<rt::MeshRenderer>(WindRotorMesh(), VertexColorMaterial());
}

// The smallest puff of a sky cloud that is split, in the cloud's units: a smaller one is a
// handful of pixels across on the sky, and its facets are not told from a split one's.
constexpr float kSplitPuff = 0.16f;

rt::MeshRenderer& BuildSkyCloud(rt::GameObject& root) {
    rt::MeshPtr mesh = detail::CachedMesh("SkyCloud", [] {
        MeshBuilder b("SkyCloud");
        // Sunlit tops, undersides a little bluer: the cloud sits in the sky's haze.
        b.SetColorFn([](const Vector3&, const Vector3& n) {
            return glm::mix(Rgb(218, 230, 246), Rgb(255, 255, 255),
                            glm::clamp(n.y * 0.6f + 0.55f, 0.0f, 1.0f));
        });
        // A flat base under a heap of puffs, deeper in the middle: turned, it shows another
        // outline. Far and soft on the sky, a puff is split only where it is large: the base
        // and the small puffs are icosahedra.
        std::vector<Puff> puffs = {{{0.0f, 0.0f, 0.0f}, {0.45f, 0.09f, 0.17f}, 0.06f, 0}};
        const struct {
            Vector3 at;
            float r;
        } heap[] = {{{-0.06f, 0.15f, 0.0f}, 0.21f},   {{0.19f, 0.1f, 0.05f}, 0.16f},
                    {{-0.28f, 0.07f, -0.04f}, 0.13f}, {{0.08f, 0.26f, -0.05f}, 0.13f},
                    {{0.36f, 0.04f, -0.02f}, 0.1f},   {{-0.42f, 0.02f, 0.03f}, 0.07f}};
        for (const auto& p : heap)
            puffs.push_back(
                {p.at, Vector3(p.r, p.r * 0.92f, p.r * 0.9f), 0.09f, p.r >= kSplitPuff ? 1 : 0});
        uint32_t seed = 11;
        for (const Puff& p : puffs) b.Sphere(p.at, p.radii, p.detail, p.lumps, seed++);
        rt::MeshPtr cloud = b.Build();
        DropBuried(*cloud, puffs);
        return cloud;
    });
    rt::MaterialPtr material = detail::CachedMaterial("SkyCloud", [] {
        auto m = rt::Material::Make("SkyCloud");
        m->emissive = glm::vec3(0.18f, 0.19f, 0.22f);
        m->curved = false;
        m->fog = false;
        m->farFade = false;
        m->renderQueue = -1;  // under the far scenery, which fades into it
        return m;
    });
    return root.AddComponent<rt::MeshRenderer>(mesh, material);
}

rt::MeshPtr RoadBlockMesh(int variant, bool alongTheRoad) {
    variant = ((variant % kRoadBlockVariants) + kRoadBlockVariants) % kRoadBlockVariants;
    return detail::CachedMesh(
        (alongTheRoad ? "RoadBlock" : "RoadBlockAllSides") + std::to_string(variant),
        [variant, alongTheRoad] { return MakeRoadBlock(variant, alongTheRoad, false); });
}

void BuildRoadBlock(rt::GameObject& root, int variant) {
    variant = ((variant % kRoadBlockVariants) + kRoadBlockVariants) % kRoadBlockVariants;
    detail::AddMeshChild(root, "Road", RoadBlockMesh(variant, AlongTheRoad(root)));
    if (variant != 2) {
        const float x = variant == 0 ? 27.0f : -24.0f, z = variant == 0 ? 12.0f : -18.0f;
        rt::GameObject& wg = root.CreateChild("WindGenerator");
        wg.setLocalPosition({x, Terrain(x, z), z});
        BuildWindGenerator(wg);
    }
}

// ---- Coin ----

namespace {

// The two end faces of MeshBuilder::Cylinder, corner for corner, without its side.
void CylinderEnds(MeshBuilder& b, const Vector3& base, float r, float height, int segs) {
    const Vector3 top = base + Vector3(0, height, 0);
    for (int i = 0; i < segs; ++i) {
        const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(segs);
        const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(segs);
        const Vector3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
        b.Tri(top, top + d1 * r, top + d0 * r);
        b.Tri(base, base + d0 * r, base + d1 * r);
    }
}

// The coin's star on both faces, flat: five points and the pentagon between them.
void FlatStars(MeshBuilder& b, float rOuter, float rInner, float z) {
    Vector3 pts[10];
    for (int i = 0; i < 10; ++i) {
        const float a = 1.5707963f + 6.2831853f * static_cast<float>(i) / 10.0f;
        const float r = (i % 2 == 0) ? rOuter : rInner;
        pts[i] = Vector3(std::cos(a) * r, std::sin(a) * r, 0.0f);
    }
    for (float side : {-1.0f, 1.0f}) {
        const Vector3 f(0, 0, side * z);
        auto tri = [&](int i, int j, int k) {
            if (side < 0)
                b.Tri(pts[i] + f, pts[k] + f, pts[j] + f);  // facing -z
            else
                b.Tri(pts[i] + f, pts[j] + f, pts[k] + f);
        };
        for (int i = 0; i < 10; i += 2) tri((i + 9) % 10, i, i + 1);
        tri(1, 3, 5);
        tri(1, 5, 7);
        tri(1, 7, 9);
    }
}

// The coin with `sides` round its rim. Seen from afar, the rim of the face and the star's
// edges are a fraction of a pixel: the face and the star are flat, a hair proud of the rim.
rt::MeshPtr MakeCoin(const char* name, int sides, bool edges) {
    MeshBuilder b(name);
    b.Push(RotateX(90.0f));
    b.SetColor(Rgb(236, 168, 24));
    b.Cylinder({0, -0.05f, 0}, 0.36f, 0.36f, 0.1f, sides);
    b.SetColor(Rgb(255, 206, 54));
    if (edges)
        b.Cylinder({0, -0.06f, 0}, 0.28f, 0.28f, 0.12f, sides);
    else
        CylinderEnds(b, {0, -0.06f, 0}, 0.28f, 0.12f, sides);
    b.Pop();
    b.SetColor(Rgb(255, 238, 130));
    if (edges)
        b.Star({0, 0, 0}, 0.17f, 0.075f, 0.15f);
    else
        FlatStars(b, 0.17f, 0.075f, 0.075f);
    return b.Build();
}

// Where the lighter coin takes over, in the coin's units: there its fewer sides stray from the
// round rim by under half a pixel at 960 pixels high. One lighter level only: each level seen
// is a draw call of its own.
constexpr float kCoinFarFrom = 16.0f;

}  // namespace

void BuildCoin(rt::GameObject& root) {
    rt::MeshPtr mesh = detail::CachedMesh("Coin", [] {
        rt::MeshPtr near = MakeCoin("Coin", 14, true);
        near->farVariant = MakeCoin("CoinFar", 10, false);
        near->farDistance = kCoinFarFrom;
        return near;
    });
    rt::MaterialPtr gold = detail::CachedMaterial("Gold", [] {
        auto m = rt::Material::Make("Gold");
        m->emissive = glm::vec3(0.14f, 0.1f, 0.0f);
        return m;
    });
    rt::GameObject& model = detail::ChildNamed(root, "CoinModel", Vector3(0.0f));
    model.AddComponent<rt::MeshRenderer>(mesh, gold);
}

// ---- Obstacles ----

void BuildLowObstacle(rt::GameObject& root) {
    rt::MeshPtr mesh = detail::CachedMesh("LowObstacle", [] {
        MeshBuilder b("LowObstacle");
        const Color white = Rgb(250, 250, 250), red = Rgb(232, 60, 56);
        for (float s : {-1.0f, 1.0f}) {
            b.SetColor(white);
            for (float t : {-1.0f, 1.0f}) {
                // The turn acts first, about the foot at ground level, and then the leg is moved
                // out. The two legs of a side share a foot and lean 16 degrees apart.
                b.Push(Translate({s * 0.8f, 0.0f, 0.0f}) * RotateX(t * 16.0f));
                b.Box({0, 0.29f, 0}, {0.08f, 0.58f, 0.08f});
                b.Pop();
            }
            b.SetColor(Rgb(60, 60, 66));
            b.Box({s * 0.8f, 0.03f, 0}, {0.14f, 0.06f, 0.42f});
        }
        const int n = 6;
        for (int k = 0; k < n; ++k) {
            // x0 is a stripe's left end and half a width is added for its centre. The first of the
            // six starts at -0.9 and is centred at -0.75.
            const float x0 = -0.9f + 1.8f * static_cast<float>(k) / n;
            b.SetColor(k % 2 == 0 ? red : white);
            b.Box({x0 + 0.9f / n, 0.475f, 0}, {1.8f / n, 0.25f, 0.1f});
            // The lower board swaps the colours, so red is always above white or white above red.
            b.SetColor(k % 2 == 0 ? white : red);
            b.Box({x0 + 0.9f / n, 0.2f, 0}, {1.8f / n, 0.12f, 0.08f});
        }
        return b.Build();
    });
    auto& r = root.AddComponent<rt::MeshRenderer>(mesh, VertexColorMaterial());
    r.shadowRadius = 0.9f;
}

void BuildHighObstacle(rt::GameObject& root) {
    rt::MeshPtr mesh = detail::CachedMesh("HighObstacle", [] {
        MeshBuilder b("HighObstacle");
        const Color yellow = Rgb(255, 204, 40), dark = Rgb(48, 48, 56);
        for (float s : {-1.0f, 1.0f}) {
            b.SetColor(Rgb(236, 236, 240));
            b.Cylinder({s * 1.0f, 0.0f, 0.0f}, 0.05f, 0.05f, 1.66f, 6);
            b.SetColor(Rgb(150, 150, 160));
            b.Box({s * 1.0f, 0.07f, 0}, {0.22f, 0.14f, 0.4f});
        }
        // The board, 0.85 to 1.6, in yellow and dark stripes.
        const int n = 8;
        for (int k = 0; k < n; ++k) {
            const float x0 = -0.95f + 1.9f * static_cast<float>(k) / n;
            b.SetColor(k % 2 == 0 ? yellow : dark);
            // Eight stripes of 0.2375 fill the width of 1.9 without gaps.
            b.Box({x0 + 0.95f / n, 1.225f, 0}, {1.9f / n, 0.75f, 0.08f});
        }
        b.SetColor(Rgb(255, 255, 255));
        // The white edges are 0.1 deep against the board's 0.08, so they stand out in front and
        // behind instead of flickering in its plane.
        b.Box({0, 0.865f, 0}, {1.92f, 0.03f, 0.1f});
        b.Box({0, 1.585f, 0}, {1.92f, 0.03f, 0.1f});
        return b.Build();
    });
    auto& r = root.AddComponent<rt::MeshRenderer>(mesh, VertexColorMaterial());
    r.shadowRadius = 0.8f;
}

namespace {
void Crate(MeshBuilder& b, const Vector3& c, float s) {
    b.SetColor(Rgb(214, 160, 96));
    // A little smaller than the frame, so the beams stand out from the panels.
    b.Box(c, Vector3(s * 0.96f));
    b.SetColor(Rgb(160, 108, 60));
    const float h = s * 0.5f, t = s * 0.1f;
    // x and y are only signs here, used for whichever two axes the beam doesn't run along. Four
    // pairs times three directions give the crate's 12 edges.
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f}) {
            // Half a beam is taken off so the outer faces end at the crate's size: for s 1.1 the
            // beam's centre is at 0.495 and its outer face at 0.55.
            b.Box(c + Vector3(x * (h - t * 0.5f), y * (h - t * 0.5f), 0), {t, t, s});
            b.Box(c + Vector3(x * (h - t * 0.5f), 0, y * (h - t * 0.5f)), {t, s, t});
            b.Box(c + Vector3(0, x * (h - t * 0.5f), y * (h - t * 0.5f)), {s, t, t});
        }
    b.Push(Translate(c) * RotateZ(45.0f));
    // The slanting plank sits on the -z side only, the one turned to the runner, and half its
    // thickness is sunk into the frame.
    b.Box({0, 0, -h}, {t, s * 1.3f, t * 0.5f});
    b.Pop();
}
}  // namespace

void BuildFullObstacle(rt::GameObject& root, int variant) {
    const bool van = variant % 2 == 1;
    // The key depends on the kind and not on the variant number, so variants 0 and 2 share one
    // crate mesh.
    rt::MeshPtr mesh = detail::CachedMesh(van ? "FullObstacleVan" : "FullObstacleCrates", [van] {
        MeshBuilder b(van ? "FullObstacleVan" : "FullObstacleCrates");
        if (!van) {
            Crate(b, {-0.44f, 0.55f, 0.0f}, 1.1f);
            // The lower crates overlap by 0.22 in the middle. The shift of 0.08 along z keeps
            // their fronts out of one plane.
            Crate(b, {0.44f, 0.55f, 0.08f}, 1.1f);
            // 1.65 is the lower crates' height of 1.1 plus half a crate, so the turned one rests
            // on top.
            b.Push(Translate({0.05f, 1.65f, 0.0f}) * RotateY(12.0f));
            Crate(b, {0, 0, 0}, 1.1f);
            b.Pop();
            return b.Build();
        }
        // A delivery van with its back doors to the runner.
        const Color body = Rgb(250, 250, 250), stripe = Rgb(70, 150, 230);
        b.SetColor(body);
        b.Box({0, 1.3f, 0.6f}, {1.9f, 1.8f, 3.6f});
        b.SetColor(stripe);
        // Larger than the body by 0.01 on each side, so the stripe shows as a band around it.
        b.Box({0, 1.0f, 0.6f}, {1.92f, 0.3f, 3.62f});
        b.SetColor(Rgb(230, 70, 60));
        b.Box({0, 0.95f, 3.15f}, {1.9f, 1.5f, 1.5f});
        b.SetColor(Rgb(120, 180, 230));
        b.Box({0, 1.35f, 3.92f}, {1.6f, 0.6f, 0.06f});
        b.SetColor(Rgb(200, 200, 206));
        b.Box({0, 1.3f, -1.21f}, {0.04f, 1.6f, 0.04f});
        b.SetColor(Rgb(230, 40, 40));
        b.SetGlow(1.0f);
        for (float s : {-1.0f, 1.0f}) b.Box({s * 0.82f, 0.7f, -1.22f}, {0.18f, 0.28f, 0.05f});
        // Glow stays set until changed, so without this the wheels and bumper would glow as well.
        b.SetGlow(0.0f);
        b.SetColor(Rgb(40, 40, 46));
        for (float z : {-0.4f, 3.1f})
            for (float s : {-1.0f, 1.0f}) {
                // Turned so the wheel's axis runs across the van. The height of 0.38 equals its
                // radius, so the wheel touches the ground.
                b.Push(Translate({s * 0.85f, 0.38f, z}) * RotateZ(90.0f));
                b.Cylinder({0, -0.15f, 0}, 0.38f, 0.38f, 0.3f, 10);
                b.Pop();
            }
        b.SetColor(Rgb(90, 90, 96));
        b.Box({0, 0.35f, -1.25f}, {1.9f, 0.18f, 0.12f});
        return b.Build();
    });
    auto& r = root.AddComponent<rt::MeshRenderer>(mesh, VertexColorMaterial());
    r.shadowRadius = van ? 1.5f : 1.3f;
    // The van reaches from about z -1.3 to 3.95, so its middle is well away from the origin,
    // unlike that of the crates.
    if (van) r.shadowOffset = {0.0f, 1.2f};
}

void BuildWall(rt::GameObject& root, float length, float height, float thickness) {
    // Limits come before the key, so sizes below them share one mesh. They also keep the hedge's
    // top above the footing: at height 0.6 that is 0.48 over 0.15.
    length = std::max(0.5f, length);
    height = std::max(0.6f, height);
    thickness = std::max(0.1f, thickness);
    const bool behind = AlongTheRoad(root);
    char key[96];  // on the stack: walls are laid in play
    // Length and height are rounded to tenths and thickness to hundredths. A wall of 4 by 1.2 by
    // 0.5 laid along the road gives Wall40_12_50, and one 4.02 long gets that same mesh.
    std::snprintf(key, sizeof key, "%s%ld_%ld_%ld", behind ? "Wall" : "WallAllSides",
                  std::lround(length * 10.0f), std::lround(height * 10.0f),
                  std::lround(thickness * 100.0f));
    rt::MeshPtr mesh = detail::CachedMesh(key, [length, height, thickness, behind] {
        MeshBuilder b("Wall");
        b.SetFacetJitter(0.05f);
        const float h = length * 0.5f;
        // A stone footing, a clipped hedge on it and leafy lumps along the top.
        const float foot = std::min(0.45f, height * 0.25f);
        // The count is rounded and the length then shared out, so the stones always fill the wall:
        // 4 long gives five of 0.8, each less a joint of 0.04. Clumps and lumps are fitted the
        // same way.
        const int stones = std::max(1, static_cast<int>(std::lround(length / 0.8f)));
        for (int k = 0; k < stones; ++k) {
            const float z = -h + (static_cast<float>(k) + 0.5f) * length / stones;
            b.SetColor(k % 2 == 0 ? Rgb(184, 176, 168) : Rgb(160, 154, 150));
            b.Box({0, foot * 0.5f, z}, {thickness + 0.12f, foot, length / stones - 0.04f});
        }
        const float top = height - 0.12f;
        // The hedge in slightly uneven clumps, so its sides read as leaves.
        const int cols = std::max(1, static_cast<int>(std::lround(length / 0.6f)));
        const int rows = 3;
        // Seeded from the size, so equal walls come out equal. The lumps and blossoms have a
        // stream of their own, so a change to the clumps leaves them as they are.
        Rng clumps(static_cast<uint32_t>(length * 37.0f + height * 11.0f) + 1);
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) {
                const float z = -h + (static_cast<float>(c) + 0.5f) * length / cols;
                const float y0 = foot + (top - foot) * static_cast<float>(r) / rows;
                const float y1 = foot + (top - foot) * static_cast<float>(r + 1) / rows;
                // Small differences in thickness set neighbouring clumps apart, giving edges that
                // catch the light.
                const float t = thickness + clumps.Range(-0.03f, 0.05f);
                b.SetColor(Color(Vector3(Rgb(72, 164, 72)) * clumps.Range(0.92f, 1.08f), 1.0f));
                b.Box({0, (y0 + y1) * 0.5f, z}, {t, y1 - y0, length / cols});
            }
        Rng rng(static_cast<uint32_t>(length * 100.0f + height * 10.0f) + 3);
        const int lumps = std::max(1, static_cast<int>(std::lround(length / 0.7f)));
        for (int k = 0; k < lumps; ++k) {
            const float z = -h + (static_cast<float>(k) + 0.5f) * length / lumps;
            b.SetColor(k % 3 == 0 ? Rgb(96, 182, 78) : Rgb(82, 172, 74));
            // The radius along z is 0.7 of the spacing, more than half, so neighbouring lumps run
            // into each other and leave no gaps.
            b.Sphere({0, top, z}, {thickness * 0.62f, 0.16f, length / lumps * 0.7f}, 0, 0.15f,
                     rng.Int(1, 999));
            if (k % 2 == 1) {
                // Only odd lumps get here, so pink falls on 1, 5, 9 and yellow on 3, 7, 11.
                b.SetColor(k % 4 == 1 ? Rgb(255, 130, 170) : Rgb(255, 236, 110));
                for (float s : {-1.0f, 1.0f})
                    Blossom(b,
                            {s * (thickness * 0.5f + 0.01f), rng.Range(foot + 0.3f, top - 0.2f),
                             z + rng.Range(-0.2f, 0.2f)},
                            0.06f);
            }
        }
        rt::MeshPtr built = b.Build();
        // As with the road block, faces go before the chunks are made. A turned wall keeps those
        // looking along +z.
        DropUnseenFaces(*built, behind);
        built->MakeChunks(kChunkLength);
        return built;
    });
    root.AddComponent<rt::MeshRenderer>(mesh, VertexColorMaterial());
}

// ---- Cars ----

namespace {
Color CarColor(int i) {
    static const Color c[kCarColors] = {Rgb(236, 72, 62), Rgb(66, 132, 236), Rgb(255, 198, 44),
                                        Rgb(90, 196, 120), Rgb(245, 245, 248)};
    // Wraps at both ends, so -1 gives the last colour.
    return c[((i % kCarColors) + kCarColors) % kCarColors];
}

rt::MeshPtr MakeCar(int colorIndex) {
    MeshBuilder b("Car" + std::to_string(colorIndex));
    const Color paint = CarColor(colorIndex), glass = Rgb(72, 96, 130), dark = Rgb(40, 40, 46);
    b.SetColor(paint);
    b.TaperedBox({0, 0.58f, 0}, {1.72f, 0.56f, 3.7f}, 1.0f, 0.98f);
    b.SetColor(glass);
    b.TaperedBox({0, 1.1f, -0.15f}, {1.52f, 0.5f, 2.0f}, 0.86f, 0.7f);
    b.SetColor(paint);
    // The slab is sunk 0.015 into the cabin, whose tapered top is almost the same size, so the
    // glass seems to carry a painted roof.
    b.Box({0, 1.37f, -0.2f}, {1.3f, 0.07f, 1.38f});
    b.SetColor(Rgb(200, 200, 208));
    b.Box({0, 0.38f, 1.86f}, {1.74f, 0.18f, 0.1f});
    b.Box({0, 0.38f, -1.86f}, {1.74f, 0.18f, 0.1f});
    b.SetColor(dark);
    b.Box({0, 0.62f, 1.86f}, {0.7f, 0.14f, 0.04f});
    for (float z : {-1.2f, 1.2f})
        for (float s : {-1.0f, 1.0f}) {
            b.SetColor(dark);
            // The same trick as for the van's wheels: the axis is laid across the car, and the
            // height equals the radius.
            b.Push(Translate({s * 0.8f, 0.33f, z}) * RotateZ(90.0f));
            b.Cylinder({0, -0.14f, 0}, 0.33f, 0.33f, 0.28f, 10);
            b.SetColor(Rgb(190, 190, 196));
            // The hub is 0.01 longer than the tyre at each end, so it shows on the outside.
            b.Cylinder({0, -0.15f, 0}, 0.15f, 0.15f, 0.3f, 6);
            b.Pop();
        }
    // Only the lamps carry glow in their vertices, which lets a material with glow light them
    // without touching the paint.
    b.SetGlow(1.0f);
    b.SetColor(Rgb(255, 250, 200));
    for (float s : {-1.0f, 1.0f}) b.Box({s * 0.58f, 0.68f, 1.86f}, {0.32f, 0.16f, 0.05f});
    b.SetColor(Rgb(236, 40, 40));
    for (float s : {-1.0f, 1.0f}) b.Box({s * 0.62f, 0.7f, -1.86f}, {0.28f, 0.14f, 0.05f});
    b.SetGlow(0.0f);
    return b.Build();
}
}  // namespace

CarMaterials BuildCar(rt::GameObject& root, int colorIndex) {
    // Wrapped before the key is made, so indices that mean the same colour don't build a second
    // mesh.
    const int ci = ((colorIndex % kCarColors) + kCarColors) % kCarColors;
    rt::MeshPtr mesh = detail::CachedMesh("Car" + std::to_string(ci), [ci] { return MakeCar(ci); });
    CarMaterials m;
    m.plain = detail::CachedMaterial("CarPlain", [] { return rt::Material::Make("CarPlain"); });
    // The mesh is the same for both materials, so lights go on by swapping the renderer's
    // material. Cars share these two, so changing a field of one would show on the others.
    m.lightsOn = detail::CachedMaterial("CarLightsOn", [] {
        auto mat = rt::Material::Make("CarLightsOn");
        mat->glow = 1.0f;
        return mat;
    });
    auto& r = root.AddComponent<rt::MeshRenderer>(mesh, m.plain);
    r.shadowRadius = 1.6f;
    return m;
}

}  // namespace art
