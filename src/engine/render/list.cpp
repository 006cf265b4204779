// Works out a frame: cameras by depth, visible items per camera, instancing and sort order.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/render/internal.h"

namespace rt::detail {

// Room for a busy view up front: a frame busier than any before it grows nothing.
Pass::Pass() {
    opaque.reserve(128);
    transparent.reserve(64);
    shadows.reserve(6 * 128);
    particlesAlpha.reserve(6 * 256);
    particlesAdd.reserve(6 * 256);
    ui.reserve(8);
}

FrameList::FrameList() {
    passes.reserve(4);
    instances.reserve(512);
    bones.reserve(4 * SkinnedMeshRenderer::kMaxBones);
    uiLayers.reserve(8);
    overlay.reserve(8);
    cameras.reserve(4);
    seen.reserve(512);
    opaqueItems.reserve(512);
    transparentItems.reserve(128);
    opaqueKeys.reserve(512);
    sortedUi.reserve(8);
}

void FrameList::Clear() {
    for (Pass& p : passes) {
        p.opaque.clear();
        p.transparent.clear();
        p.shadows.clear();
        p.particlesAlpha.clear();
        p.particlesAdd.clear();
        p.ui.clear();
    }
    instances.clear();
    bones.clear();
    uiLayers.clear();
    overlay.clear();
    stats = RenderStats{};
}

const MaterialPtr& DefaultMaterial() {
    static const MaterialPtr m = Material::Make("Default");
    return m;
}

int UiDrawCalls(const UiLayer& layer) {
    int calls = 0;
    const Bitmap* last = nullptr;
    bool any = false;
    for (const UiQuad& q : layer.drawn()) {
        if (!any || q.image.get() != last) ++calls;
        any = true;
        last = q.image.get();
    }
    return calls;
}

namespace {

// Stable and allocation-free, for the few cameras and layers of a frame.
template <class T, class Less>
void InsertionSort(std::vector<T>& v, Less less) {
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}

// The square of a placement's largest scale.
float MaxScale2(const glm::mat4& m) {
    return std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])),
                     glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                     glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))});
}

float MaxScale(const glm::mat4& m) {
    return std::sqrt(MaxScale2(m));
}

// The object's layer as a mask bit; none for a layer outside 0..31, which no camera sees.
uint32_t LayerBit(const GameObject& o) {
    const int l = o.layer();
    return l >= 0 && l < 32 ? 1u << l : 0u;
}

// The renderer draws bones, not its own placement.
const SkinnedMeshRenderer* Skinned(const RenderComponent* rc) {
    if (rc->kind() != ComponentKind::SkinnedMeshRenderer) return nullptr;
    const auto* skin = static_cast<const SkinnedMeshRenderer*>(rc);
    return !skin->bones.empty() && rc->mesh->skinned() ? skin : nullptr;
}

// out = a * b, summed in the order glm's product sums it (the same numbers), with no
// temporary to copy.
void MultiplyInto(const glm::mat4& a, const glm::mat4& b, glm::mat4& out) {
    const glm::vec4 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    for (int c = 0; c < 4; ++c) {
        const glm::vec4 bc = b[c];
        out[c] = a0 * bc.x + a1 * bc.y + a2 * bc.z + a3 * bc.w;
    }
}

// Fills v[0..5] with a quad's two triangles.
void WriteQuad(QuadVertex* v, const glm::vec3& c, const glm::vec3& ax, const glm::vec3& ay,
               int cell, const glm::vec4& color) {
    const float u0 = static_cast<float>(cell) / kAtlasCells;
    const float u1 = static_cast<float>(cell + 1) / kAtlasCells;
    const glm::vec3 left = c - ax, right = c + ax;
    const glm::vec3 corners[4] = {left - ay, right - ay, right + ay, left + ay};
    const glm::vec4 tint = color;
    auto put = [&](int i, int corner, float u, float t) {
        v[i].pos = corners[corner];
        v[i].uv = {u, t};
        v[i].color = tint;
    };
    put(0, 0, u0, 1.0f);
    put(1, 1, u1, 1.0f);
    put(2, 2, u1, 0.0f);
    put(3, 0, u0, 1.0f);
    put(4, 2, u1, 0.0f);
    put(5, 3, u0, 0.0f);
}

void PushQuad(std::vector<QuadVertex>& out, const glm::vec3& c, const glm::vec3& ax,
              const glm::vec3& ay, int cell, const glm::vec4& color) {
    const size_t n = out.size();
    out.resize(n + 6);
    WriteQuad(out.data() + n, c, ax, ay, cell, color);
}

// Adds the time since the last lap to a step's total; does nothing when no one asked.
class StepClock {
public:
    explicit StepClock(BuildTimes* times) : times_(times) {
        if (times_) last_ = Clock::now();
    }
    void Lap(double BuildTimes::*step) {
        if (times_ == nullptr) return;
        const Clock::time_point now = Clock::now();
        times_->*step += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

private:
    using Clock = std::chrono::steady_clock;
    BuildTimes* times_;
    Clock::time_point last_;
};

// The camera's matrices and what it clears to.
void SetUpView(Pass& pass) {
    const Camera& cam = *pass.camera;
    const float aspect =
        pass.h > 0 ? static_cast<float>(pass.w) / static_cast<float>(pass.h) : 1.0f;
    pass.view = cam.ViewMatrix();
    pass.proj = cam.ProjectionMatrix(aspect);
    pass.viewProj = pass.proj * pass.view;
    pass.camPos = cam.gameObject().position();
    glm::vec3 fwd = cam.gameObject().forward();
    fwd.y = 0.0f;
    pass.camForward = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
    pass.clear = cam.clear;
    pass.clearColor = cam.clearColor;
}

// The world bounds of a chunked mesh's chunks, placed again only when its object has moved or
// its mesh has changed: a road stays where it was laid while the camera runs past it. Objects
// that move every frame have no chunks: they place nothing and keep nothing.
const RenderComponent::PlacedBounds& PlacedChunks(const RenderComponent& rc, const Mesh& mesh,
                                                  const glm::mat4& model) {
    RenderComponent::PlacedBounds& p = rc.placed;
    const uint64_t placement = rc.gameObject().placementVersion();
    if (p.placement == placement && p.meshId == mesh.id() && p.meshVersion == mesh.version())
        return p;
    p.placement = placement;
    p.meshId = mesh.id();
    p.meshVersion = mesh.version();
    p.scale = mesh.farVariant ? MaxScale(model) : 1.0f;
    p.whole = PlaceBox(model, mesh.boundsMin, mesh.boundsMax);
    if (p.chunks.size() != mesh.chunks.size()) p.chunks.resize(mesh.chunks.size());
    for (size_t i = 0; i < mesh.chunks.size(); ++i)
        p.chunks[i] = PlaceBox(model, mesh.chunks[i].boundsMin, mesh.chunks[i].boundsMax);
    return p;
}

// A mesh and its far variants, nearest first, with the square of the distance (in world units,
// for a placement of largest scale `scale`) each is drawn from. A chunked mesh's variants come
// only while their chunks match its own.
struct Details {
    static constexpr int kMost = 4;
    const MeshPtr* mesh[kMost];
    float from2[kMost];
    int count = 1;
    Details(const MeshPtr& m, float scale) : mesh{&m}, from2{0.0f} {
        const size_t chunks = m->chunks.size();
        float from = 0.0f;
        for (const Mesh* at = m.get(); count < kMost && at->farVariant; ++count) {
            const MeshPtr& far = at->farVariant;
            if (far->chunks.size() != chunks || far->indices.empty()) break;
            mesh[count] = &far;
            from = std::max(from, at->farDistance * scale);
            from2[count] = from * from;
            at = far.get();
        }
    }
    // The level drawn at a squared distance from the camera.
    int At(float distance2) const {
        int l = 0;
        while (l + 1 < count && distance2 >= from2[l + 1]) ++l;
        return l;
    }
};

// The level of detail of a mesh without chunks drawn at a squared distance `distance2` from the
// camera, for a placement whose largest scale is the root of `scale2`.
const MeshPtr* LevelAt(const MeshPtr& mesh, float distance2, float scale2) {
    const MeshPtr* at = &mesh;
    float from = 0.0f;
    for (int l = 1; l < Details::kMost; ++l) {
        const MeshPtr& far = (*at)->farVariant;
        from = std::max(from, (*at)->farDistance);
        if (!far || distance2 < from * from * scale2) break;
        if (!far->chunks.empty() || far->indices.empty()) break;
        at = &far;
    }
    return at;
}

// The index range of chunks first..last of a mesh.
SubMesh ChunkRun(const Mesh& mesh, size_t first, size_t last) {
    const MeshChunk &a = mesh.chunks[first], &b = mesh.chunks[last];
    return {a.firstIndex, b.firstIndex + b.indexCount - a.firstIndex};
}

// The seen run of a chunked mesh's chunks, each level of detail its own run of them: a chunk
// between two of a level's is drawn at that level too, hidden by the one it stands in for.
void AddChunkRuns(const Visibility& visibility, const RenderComponent::PlacedBounds& placed,
                  size_t a, size_t b, bool curved, const SeenRenderer& base, FrameList& out) {
    const Details details(base.rc->mesh, placed.scale);
    if (details.count == 1) {
        SeenRenderer s = base;
        s.range = ChunkRun(**base.mesh, a, b);
        out.seen.push_back(s);
        return;
    }
    size_t first[Details::kMost], last[Details::kMost];
    std::fill(std::begin(first), std::end(first), b + 1);
    std::fill(std::begin(last), std::end(last), b + 1);
    const float far2 = details.from2[1];
    for (size_t i = a; i <= b; ++i) {
        const float d2 = visibility.BentDistance2(placed.chunks[i].center, curved);
        const int l = d2 < far2 ? 0 : details.At(d2);
        if (first[l] > b) first[l] = i;
        last[l] = i;
    }
    for (int l = 0; l < details.count; ++l) {
        if (first[l] > b) continue;
        SeenRenderer s = base;
        s.mesh = details.mesh[l];
        s.range = ChunkRun(**s.mesh, first[l], last[l]);
        out.seen.push_back(s);
    }
}

// How the renderer's surfaces are seen: bent as its first material is, faded when all fade.
Visibility::Surface SurfaceOf(const RenderComponent& rc) {
    const auto& materials = rc.materials;
    const Material* first = materials.empty() ? DefaultMaterial().get() : materials[0].get();
    Visibility::Surface surface;
    surface.curved = first && first->curved;
    for (const MaterialPtr& m : materials) surface.fades = surface.fades && (!m || m->farFade);
    return surface;
}

// Adds what the camera sees of a renderer that is not skinned to out.seen: the renderer at the
// level of detail its distance wants, or the runs of its chunks seen; false when it sees none.
bool AddSeenRenderer(const Visibility& visibility, const RenderComponent& rc,
                     const glm::mat4& model, uint32_t order, FrameList& out) {
    const Mesh& mesh = *rc.mesh;
    const Visibility::Surface surface = SurfaceOf(rc);
    bool nearFade = false;
    if (mesh.chunks.empty()) {
        glm::vec3 centre;
        if (!visibility.Sees(model, mesh.boundsMin, mesh.boundsMax, surface, &nearFade, &centre))
            return false;
        const MeshPtr* drawn = &rc.mesh;
        if (mesh.farVariant)
            drawn = LevelAt(rc.mesh, visibility.BentDistance2(centre, surface.curved),
                            MaxScale2(model));
        const SubMesh whole{0, static_cast<uint32_t>(mesh.indices.size())};
        out.seen.push_back({&rc, drawn, &model, order, whole, false, nearFade});
        return true;
    }
    const RenderComponent::PlacedBounds& placed = PlacedChunks(rc, mesh, model);
    if (!visibility.Sees(placed.whole, surface, &nearFade)) return false;
    const auto [a, b] = visibility.SeenChunks(placed.chunks.data(), placed.chunks.size(), surface);
    if (a > b) return false;
    const SeenRenderer s{&rc, &rc.mesh, &model, order, {}, false, nearFade};
    AddChunkRuns(visibility, placed, a, b, surface.curved, s, out);
    return true;
}

// Fills out.seen with the renderers the camera sees, in renderer order (a renderer drawn at
// two levels of detail twice, one after the other); returns the layers of every renderer.
uint32_t CullRenderers(const RenderWorld& world, const SceneLook& look,
                       const Visibility& visibility, uint32_t mask, FrameList& out) {
    out.seen.clear();
    uint32_t order = 0;
    uint32_t layers = 0;
    for (const RenderComponent* rc : world.renderers) {
        ++order;
        const GameObject& obj = rc->gameObject();
        const uint32_t bit = LayerBit(obj);
        layers |= bit;
        if ((bit & mask) == 0) continue;
        const Mesh* mesh = rc->mesh.get();
        if (mesh == nullptr || mesh->indices.empty()) continue;
        if (Skinned(rc) != nullptr) {
            // Bones may carry a skinned mesh outside its bounds: it may always come near.
            const SubMesh whole{0, static_cast<uint32_t>(mesh->indices.size())};
            out.seen.push_back(
                {rc, &rc->mesh, &obj.localToWorld(), order, whole, true, look.nearFadeEnd > 0.0f});
        } else if (!AddSeenRenderer(visibility, *rc, obj.localToWorld(), order, out)) {
            ++out.stats.culled;
        }
    }
    return layers;
}

// The material drawing submesh `s`: its own, the last one given, or the default.
const MaterialPtr* SubmeshMaterial(const pool::Vector<MaterialPtr>& materials, int s) {
    if (!materials.empty()) {
        const MaterialPtr& m =
            materials[std::min<size_t>(static_cast<size_t>(s), materials.size() - 1)];
        if (m) return &m;
    }
    return &DefaultMaterial();
}

// A draw item per submesh of a seen renderer, into the opaque or the transparent list.
void AddItems(const SeenRenderer& seen, float depth, FrameList& out) {
    const Mesh& mesh = **seen.mesh;
    const int subs = mesh.submeshCount();
    const bool chunked = !mesh.chunks.empty();
    for (int s = 0; s < subs; ++s) {
        const MaterialPtr* mat = SubmeshMaterial(seen.rc->materials, s);
        const Material& m = **mat;
        const DrawItem it{seen.rc,
                          seen.mesh,
                          mat,
                          seen.model,
                          m.id(),
                          mesh.id(),
                          m.renderQueue,
                          s,
                          seen.order,
                          depth,
                          chunked ? seen.range : mesh.submesh(s),
                          seen.skinned,
                          seen.nearFade};
        (m.transparent ? out.transparentItems : out.opaqueItems).push_back(it);
    }
}

// The soft round shadow on the ground under a renderer, fainter and wider as it rises.
void AddShadow(const RenderComponent& rc, const glm::mat4& model,
               std::vector<QuadVertex>& shadows) {
    const glm::vec3 p =
        glm::vec3(model * glm::vec4(rc.shadowOffset.x, 0.0f, rc.shadowOffset.y, 1.0f));
    const float hgt = std::max(0.0f, p.y);
    const float alpha = 0.38f * std::clamp(1.0f - hgt / 5.0f, 0.0f, 1.0f);
    if (alpha <= 0.0f) return;
    const float s = glm::length(glm::vec3(model[0]));
    const float r = rc.shadowRadius * s * (1.0f + 0.12f * hgt);
    const glm::vec3 c(p.x, 0.025f, p.z);
    PushQuad(shadows, c, glm::vec3(r, 0, 0), glm::vec3(0, 0, r), kShadowCell,
             glm::vec4(0.05f, 0.08f, 0.12f, alpha));
}

// The draw items and ground shadows of the renderers seen, in renderer order.
void CollectItems(Pass& pass, FrameList& out) {
    out.opaqueItems.clear();
    out.transparentItems.clear();
    const glm::vec3 viewDir = pass.camera->gameObject().forward();
    const RenderComponent* last = nullptr;
    for (const SeenRenderer& seen : out.seen) {
        const glm::mat4& model = *seen.model;
        AddItems(seen, glm::dot(glm::vec3(model[3]) - pass.camPos, viewDir), out);
        // One shadow however many levels of detail draw the renderer.
        if (seen.rc->shadowRadius > 0.0f && seen.rc != last)
            AddShadow(*seen.rc, model, pass.shadows);
        last = seen.rc;
    }
}

// The opaque items go in order of queue, material, mesh, submesh and renderer. Sorted by
// two-word keys when the numbers fit them (they always do in a game: true), else in place with
// the renderer order as the last key: stable without the scratch a stable sort allocates.
bool SortOpaque(std::vector<DrawItem>& opaque, std::vector<SortKey>& keys) {
    keys.clear();
    bool fits = opaque.size() <= 0xffff;
    for (size_t i = 0; fits && i < opaque.size(); ++i) {
        const DrawItem& it = opaque[i];
        fits = it.materialId <= 0xffffffffu && it.meshId <= 0xffffffffu && it.submesh >= 0 &&
               it.submesh <= 0xffff;
        const uint64_t queue = static_cast<uint32_t>(it.queue) ^ 0x80000000u;
        keys.push_back({queue << 32 | it.materialId,
                        it.meshId << 32 | static_cast<uint64_t>(it.submesh) << 16 | i});
    }
    if (fits) {
        std::sort(keys.begin(), keys.end());
        return true;
    }
    keys.clear();
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.materialId != b.materialId) return a.materialId < b.materialId;
        if (a.meshId != b.meshId) return a.meshId < b.meshId;
        if (a.submesh != b.submesh) return a.submesh < b.submesh;
        return a.order < b.order;
    });
    return false;
}

// The transparent items go by queue, then farthest first.
void SortTransparent(std::vector<DrawItem>& transparent) {
    std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.order != b.order) return a.order < b.order;
        return a.submesh < b.submesh;
    });
}

// A batch of the one item `it`, its instances yet to come.
MeshBatch StartBatch(const DrawItem& it, const FrameList& out) {
    MeshBatch b;
    b.mesh = it.mesh->get();
    b.handle = it.mesh;
    b.material = it.material->get();
    b.queue = it.queue;
    b.range = it.range;
    b.depth = it.depth;
    b.skinned = it.skinned;
    b.nearFade = it.nearFade;
    b.firstInstance = static_cast<uint32_t>(out.instances.size());
    return b;
}

// A skinned item's bones (world matrix times bind pose) and its one identity instance.
void AddBones(const DrawItem& it, MeshBatch& b, FrameList& out) {
    const auto* skin = static_cast<const SkinnedMeshRenderer*>(it.rc);
    const Mesh& m = *b.mesh;
    const size_t n = std::min<size_t>(m.bindPoses.size(), SkinnedMeshRenderer::kMaxBones);
    b.firstBone = static_cast<uint32_t>(out.bones.size());
    b.boneCount = static_cast<uint32_t>(n);
    out.bones.resize(out.bones.size() + n);
    glm::mat4* bones = out.bones.data() + b.firstBone;
    for (size_t k = 0; k < n; ++k) {
        const GameObject* bone = k < skin->bones.size() ? skin->bones[k] : nullptr;
        if (bone)
            MultiplyInto(bone->localToWorld(), m.bindPoses[k], bones[k]);
        else
            bones[k] = *it.model;
    }
    out.instances.push_back(glm::mat4(1.0f));
}

// Adds the items from `j` on that draw as `first` does to its batch as instances; returns the
// first item that does not.
template <class At>
size_t MergeRun(size_t j, size_t count, At at, const DrawItem& first, MeshBatch& b,
                FrameList& out) {
    for (; j < count; ++j) {
        const DrawItem& next = at(j);
        if (next.material->get() != b.material || next.mesh->get() != b.mesh ||
            next.submesh != first.submesh || next.skinned)
            break;
        out.instances.push_back(*next.model);
        b.depth = std::min(b.depth, next.depth);
        b.nearFade = b.nearFade || next.nearFade;
        // Chunk runs seen by different instances: the run that covers both.
        const uint32_t end = std::max(b.range.firstIndex + b.range.indexCount,
                                      next.range.firstIndex + next.range.indexCount);
        b.range.firstIndex = std::min(b.range.firstIndex, next.range.firstIndex);
        b.range.indexCount = end - b.range.firstIndex;
    }
    return j;
}

// The batches of `count` items, `at(i)` the i-th in drawing order; with `merge`, a run of
// items of the same material, mesh and submesh is one instanced batch.
template <class At>
void EmitBatches(size_t count, At at, bool merge, std::vector<MeshBatch>& batches, FrameList& out) {
    for (size_t i = 0; i < count;) {
        const DrawItem& it = at(i);
        MeshBatch b = StartBatch(it, out);
        size_t j = i + 1;
        if (b.skinned) {
            AddBones(it, b, out);
        } else {
            out.instances.push_back(*it.model);
            if (merge) j = MergeRun(j, count, at, it, b, out);
        }
        b.instanceCount = static_cast<uint32_t>(out.instances.size()) - b.firstInstance;
        out.stats.meshItems += static_cast<int>(b.instanceCount);
        out.stats.triangles += static_cast<int>(b.range.indexCount / 3 * b.instanceCount);
        batches.push_back(b);
        i = j;
    }
}

// The pass's batches from the sorted items (`keyed`: the opaque ones in key order).
void BuildBatches(Pass& pass, bool keyed, FrameList& out) {
    const std::vector<DrawItem>& opaque = out.opaqueItems;
    const std::vector<DrawItem>& transparent = out.transparentItems;
    const std::vector<SortKey>& keys = out.opaqueKeys;
    if (keyed)
        EmitBatches(
            keys.size(), [&](size_t i) -> const DrawItem& { return opaque[keys[i].lo & 0xffff]; },
            true, pass.opaque, out);
    else
        EmitBatches(
            opaque.size(), [&](size_t i) -> const DrawItem& { return opaque[i]; }, true,
            pass.opaque, out);
    EmitBatches(
        transparent.size(), [&](size_t i) -> const DrawItem& { return transparent[i]; }, false,
        pass.transparent, out);
    // Opaque batches nearest first: what they cover behind them fails the depth test before
    // it is shaded.
    std::sort(pass.opaque.begin(), pass.opaque.end(), [](const MeshBatch& a, const MeshBatch& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.firstInstance < b.firstInstance;
    });
}

// A particle system's live particles as quads facing the camera (`right`, `up`).
void WriteParticles(const ParticleSystem& ps, const glm::vec3& right, const glm::vec3& up,
                    std::vector<QuadVertex>& dst, RenderStats& stats) {
    const bool local = ps.space == ParticleSystem::Space::Local;
    const glm::mat4& m = ps.gameObject().localToWorld();
    const float scale = local ? MaxScale(m) : 1.0f;
    const int cell = std::clamp(static_cast<int>(ps.look), 0, kAtlasCells - 1);
    // Room for every particle at once; what is left of it for those too small to see is
    // given back after.
    const size_t start = dst.size();
    dst.resize(start + 6 * ps.particles().size());
    QuadVertex* v = dst.data() + start;
    for (const auto& p : ps.particles()) {
        const float t = p.age / p.life;
        const float size = p.size * glm::mix(ps.startSize, ps.endSize, t) * scale * 0.5f;
        if (size <= 0.0f) continue;
        const glm::vec3 c = local ? glm::vec3(m * glm::vec4(p.pos, 1.0f)) : p.pos;
        const float a = glm::radians(p.angle);
        const glm::vec3 ax = (right * std::cos(a) + up * std::sin(a)) * size;
        const glm::vec3 ay = (-right * std::sin(a) + up * std::cos(a)) * size;
        WriteQuad(v, c, ax, ay, cell, ps.ColorAt(t));
        v += 6;
        ++stats.particles;
    }
    dst.resize(static_cast<size_t>(v - dst.data()));
}

// The particles the camera's mask lets through; returns the layers of every particle system.
uint32_t AddParticles(const RenderWorld& world, Pass& pass, uint32_t mask, RenderStats& stats) {
    const glm::vec3 right(pass.view[0][0], pass.view[1][0], pass.view[2][0]);
    const glm::vec3 up(pass.view[0][1], pass.view[1][1], pass.view[2][1]);
    uint32_t layers = 0;
    for (const ParticleSystem* ps : world.particles) {
        const uint32_t bit = LayerBit(ps->gameObject());
        layers |= bit;
        if (ps->particleCount() == 0 || (bit & mask) == 0) continue;
        WriteParticles(*ps, right, up, ps->additive ? pass.particlesAdd : pass.particlesAlpha,
                       stats);
    }
    return layers;
}

void BuildPass(RenderWorld& world, const SceneLook& look, Pass& pass, FrameList& out) {
    StepClock clock(out.times);
    SetUpView(pass);
    const Visibility visibility(look, pass);
    const uint32_t mask = pass.camera->cullingMask;
    // A camera that sees none of the layers an earlier pass found draws nothing of the world.
    if (out.layersKnown && (mask & out.worldLayers) == 0) return;
    clock.Lap(&BuildTimes::view);
    uint32_t layers = CullRenderers(world, look, visibility, mask, out);
    clock.Lap(&BuildTimes::cull);
    CollectItems(pass, out);
    clock.Lap(&BuildTimes::collect);
    const bool keyed = SortOpaque(out.opaqueItems, out.opaqueKeys);
    SortTransparent(out.transparentItems);
    clock.Lap(&BuildTimes::sort);
    BuildBatches(pass, keyed, out);
    clock.Lap(&BuildTimes::batch);
    layers |= AddParticles(world, pass, mask, out.stats);
    clock.Lap(&BuildTimes::particles);
    out.worldLayers = layers;
    out.layersKnown = true;
}

// The sun and the ambient light: the scene's first light, or the default one from above.
void SetLight(const RenderWorld& world, SceneLook& look) {
    if (!world.lights.empty()) {
        const Light& l = *world.lights[0];
        look.lightDir = l.TravelDirection();
        look.lightColor = l.color * l.intensity;
        look.ambientSky = l.ambientColor;
        look.ambientGround = l.ambientGroundColor;
    } else {
        // No sun: light from above and behind the usual view, with the default colours.
        const Light l;
        look.lightDir = glm::normalize(glm::vec3(0.35f, -0.8f, 0.55f));
        look.lightColor = l.color * l.intensity;
        look.ambientSky = l.ambientColor;
        look.ambientGround = l.ambientGroundColor;
    }
}

// The sky, the fog, the fades (each range at least a hair long) and the world bend.
void SetSettings(Scene& scene, SceneLook& look) {
    const RenderSettings fallback(scene);
    const RenderSettings* rs = scene.findSystem<RenderSettings>();
    if (rs == nullptr) rs = &fallback;
    look.skyTop = rs->skyTopColor;
    look.skyHorizon = rs->skyHorizonColor;
    look.fog = rs->fog;
    look.fogColor = rs->fogColor;
    look.fogStart = rs->fogStart;
    look.fogEnd = std::max(rs->fogEnd, rs->fogStart + 0.01f);
    if (rs->farFadeEnd > 0.0f) {
        look.farFadeStart = std::max(rs->farFadeStart, 0.0f);
        look.farFadeEnd = std::max(rs->farFadeEnd, look.farFadeStart + 0.01f);
    }
    if (rs->nearFadeEnd > 0.0f) {
        look.nearFadeStart = std::max(rs->nearFadeStart, 0.0f);
        look.nearFadeEnd = std::max(rs->nearFadeEnd, look.nearFadeStart + 0.01f);
    }
    look.curvature = ShaderGlobals::GetFloat("_Curvature");
    look.trimming = ShaderGlobals::GetFloat("_Trimming");
}

// A pass per camera with a viewport of some pixels, by camera depth.
void BuildPasses(RenderWorld& world, int width, int height, FrameList& out) {
    out.layersKnown = false;
    std::vector<Camera*>& cams = out.cameras;
    cams.assign(world.cameras.begin(), world.cameras.end());
    InsertionSort(cams, [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    size_t used = 0;
    for (Camera* c : cams) {
        if (used == out.passes.size()) out.passes.emplace_back();
        Pass& pass = out.passes[used];
        pass.camera = c;
        const glm::vec4 vp = glm::clamp(c->viewport, glm::vec4(0.0f), glm::vec4(1.0f));
        pass.x = static_cast<int>(std::lround(vp.x * static_cast<float>(width)));
        pass.y = static_cast<int>(std::lround(vp.y * static_cast<float>(height)));
        pass.w = std::min(width - pass.x,
                          static_cast<int>(std::lround(vp.z * static_cast<float>(width))));
        pass.h = std::min(height - pass.y,
                          static_cast<int>(std::lround(vp.w * static_cast<float>(height))));
        if (pass.w <= 0 || pass.h <= 0) continue;
        BuildPass(world, out.look, pass, out);
        ++used;
    }
    out.passes.resize(used);
}

// The UI layers by sort order: on the passes of the cameras that see them, or over it all.
void PlaceUi(FrameList& out) {
    std::vector<const UiLayer*>& sorted = out.sortedUi;
    sorted.clear();
    for (const UiLayer& l : out.uiLayers) sorted.push_back(&l);
    InsertionSort(sorted,
                  [](const UiLayer* a, const UiLayer* b) { return a->sortOrder < b->sortOrder; });
    for (const UiLayer* lp : sorted) {
        const UiLayer& l = *lp;
        if (l.drawn().empty()) continue;
        if (l.camera == nullptr) {
            out.overlay.push_back(&l);
            continue;
        }
        for (Pass& p : out.passes)
            if (p.camera == l.camera && l.layer >= 0 && l.layer < 32 &&
                ((p.camera->cullingMask >> l.layer) & 1u))
                p.ui.push_back(&l);
    }
}

// What drawing the list costs beyond its batches' instances: calls and triangles.
void CountCosts(FrameList& out) {
    RenderStats& s = out.stats;
    s.cameras = static_cast<int>(out.passes.size());
    auto uiCost = [&](const UiLayer* l) {
        s.drawCalls += UiDrawCalls(*l);
        s.uiQuads += static_cast<int>(l->drawn().size());
        s.triangles += 2 * static_cast<int>(l->drawn().size());
    };
    for (const Pass& p : out.passes) {
        if (p.clear == Camera::Clear::Sky) {
            ++s.drawCalls;
            s.triangles += 2 * kSkyColumns * kSkyRows;
        }
        s.batches += static_cast<int>(p.opaque.size() + p.transparent.size());
        s.drawCalls += static_cast<int>(p.opaque.size() + p.transparent.size());
        // A lit two-sided surface is drawn twice, its back faces on their own.
        for (const auto* batches : {&p.opaque, &p.transparent})
            for (const MeshBatch& b : *batches)
                if (b.material->doubleSided && !b.material->unlit) {
                    ++s.drawCalls;
                    s.triangles += static_cast<int>(b.range.indexCount / 3 * b.instanceCount);
                }
        for (const auto* list : {&p.shadows, &p.particlesAlpha, &p.particlesAdd})
            if (!list->empty()) {
                ++s.drawCalls;
                s.triangles += static_cast<int>(list->size() / 3);
            }
        for (const UiLayer* l : p.ui) uiCost(l);
    }
    for (const UiLayer* l : out.overlay) uiCost(l);
}

}  // namespace

void BuildFrame(Scene& scene, int width, int height, const UiSource& ui, FrameList& out) {
    out.Clear();
    out.width = width;
    out.height = height;
    RenderWorld& world = scene.system<RenderWorld>();
    SetLight(world, out.look);
    SetSettings(scene, out.look);
    BuildPasses(world, width, height, out);
    if (ui) ui(scene, out.uiLayers);
    PlaceUi(out);
    CountCosts(out);
}

}  // namespace rt::detail
