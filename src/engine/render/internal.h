#pragma once
// What a frame draws, worked out once from the scene and then either drawn (GL) or only
// counted (headless). Private to the renderers.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/render.h"

namespace rt::detail {

// Points into the scene's renderers without holding them: the scene outlives drawing the frame.
struct MeshBatch {
    const Mesh* mesh = nullptr;
    const MeshPtr* handle = nullptr;     // the renderer's own, for uploads that track its life
    const Material* material = nullptr;  // never null
    int queue = 0;                       // the material's render queue
    SubMesh range;
    uint32_t firstInstance = 0;  // into FrameList::instances
    uint32_t instanceCount = 1;
    bool skinned = false;
    // Skinned: FrameList::bones[firstBone..] hold each bone's world matrix times its bind pose.
    uint32_t firstBone = 0;
    uint32_t boneCount = 0;
    float depth = 0.0f;  // view distance (transparent sorting)
    // Some of it may be inside the near fade: only then is it drawn by the shader that can
    // leave pixels out, which costs every pixel it covers.
    bool nearFade = false;
};

// One renderer-submesh pair seen by a camera, before sorting and instancing.
struct DrawItem {
    const RenderComponent* rc;
    const MeshPtr* mesh;          // the renderer's mesh or one of its far variants
    const MaterialPtr* material;  // never null
    const glm::mat4* model;  // the object's own world matrix, unchanged while the list is built
    // Sort keys, copied so that sorting reads no material or mesh.
    uint64_t materialId, meshId;
    int queue;
    int submesh;
    uint32_t order;  // position in the renderer list: keeps equal keys in a stable order
    float depth;
    SubMesh range;  // of the indices: the submesh, or the chunks the camera sees
    bool skinned;   // drawn by its bones
    bool nearFade;  // may come inside the near fade
};

// A renderer a camera sees, before its submeshes become draw items.
struct SeenRenderer {
    const RenderComponent* rc;
    const MeshPtr* mesh;     // the renderer's mesh or one of its far variants
    const glm::mat4* model;  // the object's own world matrix
    uint32_t order;          // position in the renderer list
    SubMesh range;           // of a chunked mesh: the chunks the camera sees
    bool skinned;            // drawn by its bones
    bool nearFade;           // may come inside the near fade
};

// The opaque order of a DrawItem in two words: queue and material, then mesh, submesh and
// the item's index (which follows the renderer order).
struct SortKey {
    uint64_t hi, lo;
    bool operator<(const SortKey& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
};

// A camera-facing quad corner or a ground shadow corner.
struct QuadVertex {
    QuadVertex() {}  // left unset: a list grows by the corners it is about to fill
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 color;
};

struct Pass {
    Pass();
    Camera* camera = nullptr;
    int x = 0, y = 0, w = 0, h = 0;  // viewport in pixels
    glm::mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
    glm::vec3 camPos{0.0f};
    glm::vec3 camForward{0.0f, 0.0f, 1.0f};  // flattened onto the ground
    Camera::Clear clear = Camera::Clear::Sky;
    glm::vec4 clearColor{0.0f};
    std::vector<MeshBatch> opaque;
    std::vector<MeshBatch> transparent;
    std::vector<QuadVertex> shadows;         // 6 per shadow
    std::vector<QuadVertex> particlesAlpha;  // 6 per particle
    std::vector<QuadVertex> particlesAdd;
    std::vector<const UiLayer*> ui;
};

struct SceneLook {
    glm::vec3 lightDir{0.0f, -1.0f, 0.0f};
    glm::vec3 lightColor{1.0f};
    glm::vec3 ambientSky{0.5f};
    glm::vec3 ambientGround{0.4f};
    glm::vec3 skyTop{0.4f, 0.6f, 0.9f};
    glm::vec3 skyHorizon{0.8f, 0.9f, 1.0f};
    bool fog = true;
    glm::vec3 fogColor{0.8f, 0.9f, 1.0f};
    float fogStart = 50.0f, fogEnd = 150.0f;
    float nearFadeStart = 0.0f, nearFadeEnd = 0.0f, farFadeStart = 0.0f, farFadeEnd = 0.0f;
    float curvature = 0.0f, trimming = 0.0f;
};

// The cells of the grid the sky is drawn with.
inline constexpr int kSkyColumns = 4, kSkyRows = 32;

// A box of model space placed in the world (PlaceBox): the axis-aligned box around it, a hair
// larger for rounding, and the radius of the sphere around that.
using WorldBox = PlacedBox;
inline WorldBox PlaceBox(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi) {
    // Written out term by term in the order the matrix product sums them, so that the numbers
    // are the same.
    const float lx = (lo.x + hi.x) * 0.5f, ly = (lo.y + hi.y) * 0.5f, lz = (lo.z + hi.z) * 0.5f;
    const float hx = (hi.x - lo.x) * 0.5f, hy = (hi.y - lo.y) * 0.5f, hz = (hi.z - lo.z) * 0.5f;
    const float* m = &model[0][0];
    float c[4], e[4];  // x, y, z and a lane that is not used
    for (int i = 0; i < 4; ++i) {
        c[i] = (m[i] * lx + m[4 + i] * ly) + (m[8 + i] * lz + m[12 + i]);
        e[i] = std::fabs(m[i]) * hx + std::fabs(m[4 + i]) * hy + std::fabs(m[8 + i]) * hz + 0.05f;
    }
    WorldBox box;
    box.center = {c[0], c[1], c[2]};
    box.extent = {e[0], e[1], e[2]};
    box.radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    return box;
}

// What a camera can see: its frustum, after the world bend, the horizon the bend makes and
// what has not faded out.
class Visibility {
public:
    Visibility(const SceneLook& look, const Pass& pass);
    // How a surface is drawn, as far as seeing it goes.
    struct Surface {
        bool curved = true;  // bent with the world
        bool fades = true;   // dissolves with the far fade
    };
    // A box of model space placed by `model`: SeesExact's answer for PlaceBox(model, lo, hi),
    // most often settled by a sphere that needs no box placed. Seen, `*near` (if given) says
    // whether some of it may be inside the near fade; `*centre` (if given) is the placed box's.
    bool Sees(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi, Surface surface,
              bool* near = nullptr, glm::vec3* centre = nullptr) const;
    // The same answer for a placed box: most are settled by its sphere, the rest by SeesExact.
    bool Sees(const WorldBox& box, Surface surface, bool* near = nullptr) const;
    // The box itself through the bend, the horizon, the fades and the frustum.
    bool SeesExact(const WorldBox& box, Surface surface, bool* near = nullptr) const;
    // The run of placed chunks seen (first, last); first > last when none is.
    std::pair<size_t, size_t> SeenChunks(const WorldBox* chunks, size_t count,
                                         Surface surface) const;
    // The square of how far the camera is from a point after the bend has lowered it.
    float BentDistance2(const glm::vec3& p, bool curved) const {
        const glm::vec3 d = p - camPos_;
        const float y = d.y - Drop(d.x * forward_.x + d.z * forward_.z, curved);
        return d.x * d.x + y * y + d.z * d.z;
    }

private:
    enum class Verdict { Seen, Hidden, Unsure };
    // What the sphere about a box (centre `c`, radius `r`, with the box's centre at `c`) says
    // of the box: seen or hidden where the box test would surely say so, else unsure.
    Verdict SphereVerdict(const glm::vec3& c, float r, Surface surface, bool* near) const;
    float Drop(float ahead, bool curved) const {
        const float e = ahead - d0_;
        const float d = e > 0.0f ? e : 0.0f;
        return (curved ? k_ : 0.0f) * d * d;
    }
    // The frustum planes side by side, two more that every box passes making up eight lanes.
    // Each normal is split into its positive and negative parts: the box's farthest corner
    // along it is then max * positive + min * negative, with nothing to choose per plane.
    static constexpr int kLanes = 8;
    // Boxes wider than this go to the box test straight away: their spheres settle next to
    // nothing (a stretch of road and its fields).
    static constexpr float kSphereRadius = 12.0f;
    alignas(16) float posX_[kLanes], posY_[kLanes], posZ_[kLanes];
    alignas(16) float negX_[kLanes], negY_[kLanes], negZ_[kLanes];
    alignas(16) float w_[kLanes];
    // The normals whole, for the sphere; its spare lanes are far inside.
    alignas(16) float nX_[kLanes], nY_[kLanes], nZ_[kLanes], nW_[kLanes];
    glm::vec3 camPos_, forward_;
    float reachX_ = 0.0f, reachZ_ = 0.0f;  // |forward_| along x and z
    float k_ = 0.0f, d0_ = 0.0f;           // the bend, as CurvatureDrop
    // The line of sight that grazes the bent ground, from the camera down to where it
    // touches (forward distance `tangent_`), falling by `slope_` a unit.
    bool horizon_ = false;
    float tangent_ = 0.0f, slope_ = 0.0f;
    float slack_ = 0.0f;    // the rounding slack of the sphere test at the camera
    float fadeEnd_ = 0.0f;  // what fades lies past it, dissolved into what is behind (0: none)
    float nearEnd_ = 0.0f;  // the near fade thins out what is nearer (0: none)
};

// Inline: the frame list asks this of every renderer.

// The sphere answers only where its answer is the box's for certain, with room for the
// rounding of either test: the box's centre is a point of it, and the bend's drop over the
// sphere is bounded by its values at the sphere's ends. Every way to be hidden is tried before
// any to be seen for sure.
[[gnu::always_inline]] inline Visibility::Verdict Visibility::SphereVerdict(const glm::vec3& c,
                                                                            float r,
                                                                            Surface surface,
                                                                            bool* near) const {
    const float dx = c.x - camPos_.x, dy = c.y - camPos_.y, dz = c.z - camPos_.z;
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The box's coordinates are no larger than the camera's and the distance to it, each axis.
    const float slack = slack_ + 4e-6f * (1.7321f * dist + r);
    const bool fades = surface.fades && fadeEnd_ > 0.0f;
    if (fades && dist > fadeEnd_ + r + slack) return Verdict::Hidden;
    const float ahead = dx * forward_.x + dy * forward_.y + dz * forward_.z;
    const bool curved = surface.curved;
    const float dropMid = Drop(ahead, curved), dropHi = Drop(ahead + r, curved);
    // A point of the bent box, and a sphere about it that holds all of the bent box: the drop
    // grows faster ahead, so no part of it rises or falls more than dropHi - dropMid.
    const float pointY = c.y - dropMid;
    const float reach = r + (dropHi - dropMid) + slack;
    // The point's lowest height over the planes, the lanes side by side.
    float at[kLanes], lower[kLanes / 2];
    for (int i = 0; i < kLanes; ++i) at[i] = nX_[i] * c.x + nY_[i] * pointY + nZ_[i] * c.z + nW_[i];
    for (int i = 0; i < kLanes / 2; ++i) lower[i] = at[i] < at[i + 4] ? at[i] : at[i + 4];
    const float low01 = lower[0] < lower[1] ? lower[0] : lower[1];
    const float low23 = lower[2] < lower[3] ? lower[2] : lower[3];
    const float lowest = low01 < low23 ? low01 : low23;
    if (lowest < -reach) return Verdict::Hidden;
    const bool bends = curved && horizon_;
    const float n0 = ahead - r;
    if (bends && n0 > tangent_ + slack &&
        c.y + r - Drop(n0, true) < camPos_.y + slope_ * n0 - slack)
        return Verdict::Hidden;
    if (lowest < slack) return Verdict::Unsure;
    if (fades && !(dist < fadeEnd_ - slack)) return Verdict::Unsure;
    if (bends && ahead >= tangent_ - slack && !(pointY - camPos_.y - slope_ * ahead > slack))
        return Verdict::Unsure;
    if (near && nearEnd_ > 0.0f) {
        const bool inNear = dist < nearEnd_ - slack;
        if (!inNear && !(dist > nearEnd_ + r + slack)) return Verdict::Unsure;
        *near = inNear;
    }
    return Verdict::Seen;
}

// The placed box's centre as PlaceBox works it out, and a radius that holds the placed box
// whatever the turn: its half extents are |A| h + 0.05 for the turn and scale A, and no longer
// together than |A|_F |h| + 0.05 sqrt(3) (Cauchy-Schwarz, row by row). |A|_F is the same for
// every turn, so a spinning coin's sphere needs nothing placed.
[[gnu::always_inline]] inline bool Visibility::Sees(const glm::mat4& model, const glm::vec3& lo,
                                                    const glm::vec3& hi, Surface surface,
                                                    bool* near, glm::vec3* centre) const {
    const float lx = (lo.x + hi.x) * 0.5f, ly = (lo.y + hi.y) * 0.5f, lz = (lo.z + hi.z) * 0.5f;
    const float hx = (hi.x - lo.x) * 0.5f, hy = (hi.y - lo.y) * 0.5f, hz = (hi.z - lo.z) * 0.5f;
    const float* m = &model[0][0];
    float c[4], f[4];  // x, y, z and a lane that is not used
    for (int i = 0; i < 4; ++i) {
        c[i] = (m[i] * lx + m[4 + i] * ly) + (m[8 + i] * lz + m[12 + i]);
        f[i] = m[i] * m[i] + m[4 + i] * m[4 + i] + m[8 + i] * m[8 + i];
    }
    if (centre) *centre = {c[0], c[1], c[2]};
    const float h2 = hx * hx + hy * hy + hz * hz;
    const float r = std::sqrt((f[0] + f[1] + f[2]) * h2) * (1.0f + 1e-5f) + 0.0867f;
    if (near) *near = false;
    const Verdict v = SphereVerdict({c[0], c[1], c[2]}, r, surface, near);
    if (v != Verdict::Unsure) return v == Verdict::Seen;
    return SeesExact(PlaceBox(model, lo, hi), surface, near);
}

// Seconds each step of building the camera passes took, summed over passes and frames.
struct BuildTimes {
    double view = 0.0;       // matrices and frustum
    double cull = 0.0;       // the renderers seen
    double collect = 0.0;    // their draw items and ground shadows
    double sort = 0.0;       // of the draw items
    double batch = 0.0;      // instanced batches, bones and their order
    double particles = 0.0;  // camera-facing quads
};

// Kept from frame to frame: clearing keeps every vector's storage, so a steady frame
// allocates nothing.
struct FrameList {
    int width = 0, height = 0;
    SceneLook look;
    std::vector<Pass> passes;
    std::vector<glm::mat4> instances;
    std::vector<glm::mat4> bones;
    std::vector<UiLayer> uiLayers;
    std::vector<const UiLayer*> overlay;
    RenderStats stats;  // what drawing this list costs
    // Scratch of the build.
    std::vector<Camera*> cameras;
    std::vector<SeenRenderer> seen;
    std::vector<DrawItem> opaqueItems, transparentItems;
    std::vector<SortKey> opaqueKeys;
    std::vector<const UiLayer*> sortedUi;
    // The layers of the world's renderers and particle systems, once a pass has gone over them.
    uint32_t worldLayers = 0;
    bool layersKnown = false;
    BuildTimes* times = nullptr;  // when set, every pass adds the time of its steps to it
    FrameList();
    void Clear();
};

// Atlas cells of the particle texture, by ParticleSystem::Look; the last is the shadow disc.
inline constexpr int kAtlasCells = 4;
inline constexpr int kShadowCell = 3;

// Fills `out` for a frame of width x height pixels.
void BuildFrame(Scene& scene, int width, int height, const UiSource& ui, FrameList& out);
// Draw calls one UI layer takes: one per run of quads with the same image.
int UiDrawCalls(const UiLayer& layer);
// The default material of renderers that have none.
const MaterialPtr& DefaultMaterial();
// The curve's constants as GLSL lines ("#define CURVE_DROP 0.0005"...), for shader preludes.
std::string CurveGlsl();

}  // namespace rt::detail
