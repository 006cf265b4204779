// Works out a frame: cameras by depth, visible items per camera, instancing and sort order.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/render_internal.h"

namespace rt::detail {

// Room for a busy view up front: a frame busier than any before it grows nothing.
Pass::Pass() {
    opaque.reserve(128);
    transparent.reserve(64);
    // Six vertices make a quad, so this is room for 128 shadows.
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
    opaqueItems.reserve(512);
    transparentItems.reserve(128);
    sortedUi.reserve(8);
}

// Empties the lists but keeps their capacity, and keeps the passes themselves so that their inner
// buffers are reused. The cameras, item lists and sorted UI are not touched here: the code that
// fills them resets them first.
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
    // One shared instance, so every renderer without a material has the same material id and can
    // be batched together.
    static const MaterialPtr m = Material::Make("Default");
    return m;
}

// Counts runs of quads with the same image: images A, A, B, A cost 3 calls. The any flag makes a
// first quad without an image count, since last starts out null as well.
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
    // Only a strictly smaller element moves forward, which is what keeps equal ones in order.
    for (size_t i = 1; i < v.size(); ++i)
        for (size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
}

float MaxScale(const glm::mat4& m) {
    return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])),
                               glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                               glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

bool InMask(const GameObject& o, uint32_t mask) {
    const int l = o.layer();
    // The range is checked before the shift, as shifting a 32-bit mask by a negative count or by
    // 32 or more is undefined.
    return l >= 0 && l < 32 && ((mask >> l) & 1u) != 0;
}

// The renderer draws bones, not its own placement.
const SkinnedMeshRenderer* Skinned(const RenderComponent* rc) {
    if (rc->kind() != ComponentKind::SkinnedMeshRenderer) return nullptr;
    const auto* skin = static_cast<const SkinnedMeshRenderer*>(rc);
    // Reads the mesh unchecked: callers must have ruled out a null one, as BuildPass does before
    // it makes any item.
    return !skin->bones.empty() && rc->mesh->skinned() ? skin : nullptr;
}

// Appends two triangles around the centre c. The axes ax and ay are half edges, so the quad is
// twice as long each way, and its texture is the given cell of a single-row atlas.
void PushQuad(std::vector<QuadVertex>& out, const glm::vec3& c, const glm::vec3& ax,
              const glm::vec3& ay, int cell, const glm::vec4& color) {
    const float u0 = static_cast<float>(cell) / kAtlasCells;
    const float u1 = static_cast<float>(cell + 1) / kAtlasCells;
    const QuadVertex a{c - ax - ay, {u0, 1.0f}, color};
    const QuadVertex b{c + ax - ay, {u1, 1.0f}, color};
    const QuadVertex d{c + ax + ay, {u1, 0.0f}, color};
    const QuadVertex e{c - ax + ay, {u0, 0.0f}, color};
    const QuadVertex corners[6] = {a, b, d, a, d, e};
    out.insert(out.end(), corners, corners + 6);  // one copy, one capacity check
}

// Fills one pass for a camera whose rectangle BuildFrame has already set. Renderers are culled
// into draw items, the items sorted and then turned into batches; shadows and particles become
// plain quads. Instances and bones go to lists shared by all passes, so batches refer to them by
// index.
void BuildPass(RenderWorld& world, const SceneLook& look, Pass& pass, FrameList& out) {
    const Camera& cam = *pass.camera;
    const float aspect =
        pass.h > 0 ? static_cast<float>(pass.w) / static_cast<float>(pass.h) : 1.0f;
    pass.view = cam.ViewMatrix();
    pass.proj = cam.ProjectionMatrix(aspect);
    pass.viewProj = pass.proj * pass.view;
    pass.camPos = cam.gameObject().position();
    glm::vec3 fwd = cam.gameObject().forward();
    fwd.y = 0.0f;
    // The bend goes by distance along the ground, so the height is dropped. A camera looking
    // straight up or down has no such direction and gets +z.
    pass.camForward = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
    pass.clear = cam.clear;
    pass.clearColor = cam.clearColor;
    const glm::vec3 viewDir = cam.gameObject().forward();
    // Must follow the lines above: it reads the pass's matrix, position, flat direction and clear
    // mode.
    const Visibility visibility(look, pass);
    const uint32_t mask = cam.cullingMask;

    std::vector<DrawItem>& opaque = out.opaqueItems;
    std::vector<DrawItem>& transparent = out.transparentItems;
    opaque.clear();
    transparent.clear();
    uint32_t order = 0;
    for (const RenderComponent* rc : world.renderers) {
        // Counted for skipped renderers too, so each one has its own number to break ties in the
        // sorts.
        ++order;
        const GameObject& obj = rc->gameObject();
        if (!InMask(obj, mask)) continue;
        if (!rc->mesh || rc->mesh->indices.empty()) continue;
        const glm::mat4& model = obj.localToWorld();
        const Mesh& mesh = *rc->mesh;
        SubMesh seen{0, static_cast<uint32_t>(mesh.indices.size())};  // of a chunked mesh
        // Skinned meshes are not culled: their bones place the vertices, so the box under the
        // object's own matrix says little about where they are.
        if (Skinned(rc) == nullptr) {
            const MaterialPtr& first = rc->materials.empty() ? DefaultMaterial() : rc->materials[0];
            Visibility::Surface surface;
            surface.curved = first && first->curved;
            // A single material outside the far fade is enough to keep the whole mesh from being
            // dropped at the fade distance.
            for (const MaterialPtr& m : rc->materials)
                surface.fades = surface.fades && (!m || m->farFade);
            bool drawn = visibility.Sees(model, mesh.boundsMin, mesh.boundsMax, surface);
            if (drawn && !mesh.chunks.empty()) {
                const auto [a, b] = visibility.SeenChunks(mesh, model, surface);
                // When no chunk is seen the pair is {n, 0}, for three chunks {3, 0}, which fails
                // this test.
                drawn = a <= b;
                if (drawn) {
                    const MeshChunk &ca = mesh.chunks[a], &cb = mesh.chunks[b];
                    // Chunks lie end to end, so the run is one index range. With chunks of 30, 60
                    // and 30 indices, a = 1 and b = 2 give first 30 and count 90 + 30 - 30 = 90.
                    seen = {ca.firstIndex, cb.firstIndex + cb.indexCount - ca.firstIndex};
                }
            }
            if (!drawn) {
                ++out.stats.culled;
                continue;
            }
        }
        const glm::vec3 wc = glm::vec3(model[3]);
        // Measured at the object's origin along the true view direction, not the flattened one,
        // and shared by all its submeshes.
        const float depth = glm::dot(wc - pass.camPos, viewDir);
        const int subs = rc->mesh->submeshCount();
        for (int s = 0; s < subs; ++s) {
            const MaterialPtr* mat = nullptr;
            if (!rc->materials.empty()) {
                // The last material serves the submeshes beyond the list: three submeshes with two
                // materials use 0, 1, 1.
                const MaterialPtr& m = rc->materials[std::min<size_t>(static_cast<size_t>(s),
                                                                      rc->materials.size() - 1)];
                if (m) mat = &m;
            }
            if (mat == nullptr) mat = &DefaultMaterial();
            const SubMesh range = mesh.chunks.empty() ? mesh.submesh(s) : seen;
            const Material& m = **mat;
            const DrawItem it{rc, mat,   m.renderQueue, m.id(), mesh.id(),
                              s,  order, depth,         &model, range};
            ((*mat)->transparent ? transparent : opaque).push_back(it);
        }

        // Reached only by renderers that were not culled, so a shadow goes away together with its
        // object.
        if (rc->shadowRadius > 0.0f) {
            const glm::vec3 p =
                glm::vec3(model * glm::vec4(rc->shadowOffset.x, 0.0f, rc->shadowOffset.y, 1.0f));
            const float hgt = std::max(0.0f, p.y);
            // Fades out with height: 0.38 on the ground, 0.19 at 2.5 units, nothing from 5 up.
            const float alpha = 0.38f * std::clamp(1.0f - hgt / 5.0f, 0.0f, 1.0f);
            if (alpha > 0.0f) {
                const float s = glm::length(glm::vec3(model[0]));
                // Spreads as the object rises: radius 0.5 at height 2.5 and scale 1 gives 0.5 *
                // 1.3 = 0.65.
                const float r = rc->shadowRadius * s * (1.0f + 0.12f * hgt);
                const glm::vec3 c(p.x, 0.025f, p.z);
                PushQuad(pass.shadows, c, glm::vec3(r, 0, 0), glm::vec3(0, 0, r), kShadowCell,
                         glm::vec4(0.05f, 0.08f, 0.12f, alpha));
            }
        }
    }

    // Sorted in place with the renderer order as the last key: stable without the scratch
    // buffer a stable sort would allocate.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        // Material, mesh and submesh come before the order so that items which can share a batch
        // end up side by side; emit merges only neighbours.
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.materialId != b.materialId) return a.materialId < b.materialId;
        if (a.meshId != b.meshId) return a.meshId < b.meshId;
        if (a.submesh != b.submesh) return a.submesh < b.submesh;
        return a.order < b.order;
    });
    std::sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        // Farthest first, since blending needs what lies behind to be drawn already.
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.order != b.order) return a.order < b.order;
        return a.submesh < b.submesh;
    });

    auto emit = [&](const std::vector<DrawItem>& items, std::vector<MeshBatch>& batches,
                    bool merge) {
        // Each turn makes one batch from item i and then jumps to j, the first item that did not
        // join it.
        for (size_t i = 0; i < items.size();) {
            const DrawItem& it = items[i];
            MeshBatch b;
            b.mesh = it.rc->mesh;
            b.material = *it.material;
            b.range = it.range;
            b.depth = it.depth;
            const SkinnedMeshRenderer* skin = Skinned(it.rc);
            b.skinned = skin != nullptr;
            b.firstInstance = static_cast<uint32_t>(out.instances.size());
            size_t j = i + 1;
            if (b.skinned) {
                const Mesh& m = *it.rc->mesh;
                // Bones beyond kMaxBones are left out of the list.
                const size_t n =
                    std::min<size_t>(m.bindPoses.size(), SkinnedMeshRenderer::kMaxBones);
                b.firstBone = static_cast<uint32_t>(out.bones.size());
                b.boneCount = static_cast<uint32_t>(n);
                for (size_t k = 0; k < n; ++k) {
                    const GameObject* bone = k < skin->bones.size() ? skin->bones[k] : nullptr;
                    // A missing bone falls back to the object's own matrix without the bind pose,
                    // so its vertices stay as modelled.
                    out.bones.push_back(bone ? bone->localToWorld() * m.bindPoses[k] : *it.model);
                }
                // The bone matrices already lead to world space, so the instance must add nothing;
                // it still takes a slot, as every batch counts at least one.
                out.instances.push_back(glm::mat4(1.0f));
            } else {
                out.instances.push_back(*it.model);
                while (merge && j < items.size() && *items[j].material == *it.material &&
                       items[j].rc->mesh == it.rc->mesh && items[j].submesh == it.submesh &&
                       Skinned(items[j].rc) == nullptr) {
                    out.instances.push_back(*items[j].model);
                    // The nearest instance stands for the batch in the front-to-back sort below.
                    b.depth = std::min(b.depth, items[j].depth);
                    // Chunk runs seen by different instances: the run that covers both.
                    const uint32_t end =
                        std::max(b.range.firstIndex + b.range.indexCount,
                                 items[j].range.firstIndex + items[j].range.indexCount);
                    // The end was worked out first because this line moves the start. Runs of 60
                    // indices from 30 and 90 from 60 become 120 from 30.
                    b.range.firstIndex = std::min(b.range.firstIndex, items[j].range.firstIndex);
                    b.range.indexCount = end - b.range.firstIndex;
                    ++j;
                }
            }
            b.instanceCount = static_cast<uint32_t>(out.instances.size()) - b.firstInstance;
            out.stats.meshItems += static_cast<int>(b.instanceCount);
            out.stats.triangles += static_cast<int>(b.range.indexCount / 3 * b.instanceCount);
            batches.push_back(std::move(b));
            i = j;
        }
    };
    emit(opaque, pass.opaque, true);
    // Not merged: each item stays a batch of its own, in the back-to-front order just sorted.
    emit(transparent, pass.transparent, false);
    // Opaque batches nearest first: what they cover behind them fails the depth test before
    // it is shaded.
    std::sort(pass.opaque.begin(), pass.opaque.end(), [](const MeshBatch& a, const MeshBatch& b) {
        if (a.material->renderQueue != b.material->renderQueue)
            return a.material->renderQueue < b.material->renderQueue;
        if (a.depth != b.depth) return a.depth < b.depth;
        // Every batch has its own first instance, so no two compare equal and the order is the
        // same each time.
        return a.firstInstance < b.firstInstance;
    });

    // Particles, as camera-facing quads.
    const glm::vec3 right(pass.view[0][0], pass.view[1][0], pass.view[2][0]);
    // The rows of the view matrix's rotation are the camera's axes in world space.
    const glm::vec3 up(pass.view[0][1], pass.view[1][1], pass.view[2][1]);
    for (const ParticleSystem* ps : world.particles) {
        if (ps->particleCount() == 0 || !InMask(ps->gameObject(), mask)) continue;
        const bool local = ps->space == ParticleSystem::Space::Local;
        const glm::mat4& m = ps->gameObject().localToWorld();
        // A quad has one size, so an unevenly scaled system uses its longest axis.
        const float scale = local ? MaxScale(m) : 1.0f;
        auto& dst = ps->additive ? pass.particlesAdd : pass.particlesAlpha;
        const int cell = std::clamp(static_cast<int>(ps->look), 0, kAtlasCells - 1);
        for (const auto& p : ps->particles()) {
            const float t = p.age / p.life;
            // Half a side, as PushQuad expects: size 1 going from 2 to 0 is 1.5 at a quarter of
            // its life, so 0.75.
            const float size = p.size * glm::mix(ps->startSize, ps->endSize, t) * scale * 0.5f;
            if (size <= 0.0f) continue;
            const glm::vec3 c = local ? glm::vec3(m * glm::vec4(p.pos, 1.0f)) : p.pos;
            const float a = glm::radians(p.angle);
            const glm::vec3 ax = (right * std::cos(a) + up * std::sin(a)) * size;
            const glm::vec3 ay = (-right * std::sin(a) + up * std::cos(a)) * size;
            PushQuad(dst, c, ax, ay, cell, ps->ColorAt(t));
            ++out.stats.particles;
        }
    }
}

}  // namespace

// Works out a whole frame into out, reusing its buffers. The look comes first because culling
// reads it, then one pass per camera, then the UI, which is matched against the finished passes,
// and last the counts, which need all of it.
void BuildFrame(Scene& scene, int width, int height, const UiSource& ui, FrameList& out) {
    out.Clear();
    out.width = width;
    out.height = height;
    RenderWorld& world = scene.system<RenderWorld>();

    SceneLook& look = out.look;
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
    const RenderSettings fallback(scene);
    const RenderSettings* rs = scene.findSystem<RenderSettings>();
    if (rs == nullptr) rs = &fallback;
    look.skyTop = rs->skyTopColor;
    look.skyHorizon = rs->skyHorizonColor;
    look.fog = rs->fog;
    look.fogColor = rs->fogColor;
    look.fogStart = rs->fogStart;
    // Kept above the start so that the fog range has a width: start 50 with end 20 gives 50.01.
    look.fogEnd = std::max(rs->fogEnd, rs->fogStart + 0.01f);
    if (rs->farFadeEnd > 0.0f) {
        look.farFadeStart = std::max(rs->farFadeStart, 0.0f);
        look.farFadeEnd = std::max(rs->farFadeEnd, look.farFadeStart + 0.01f);
    }
    if (rs->nearFadeEnd > 0.0f) {
        look.nearFadeStart = std::max(rs->nearFadeStart, 0.0f);
        look.nearFadeEnd = std::max(rs->nearFadeEnd, look.nearFadeStart + 0.01f);
    }
    // Both read 0 when nobody has set them, which leaves the world flat.
    look.curvature = ShaderGlobals::GetFloat("_Curvature");
    look.trimming = ShaderGlobals::GetFloat("_Trimming");

    std::vector<Camera*>& cams = out.cameras;
    cams.assign(world.cameras.begin(), world.cameras.end());
    InsertionSort(cams, [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    size_t used = 0;
    for (Camera* c : cams) {
        if (used == out.passes.size()) out.passes.emplace_back();
        // Taken after the possible emplace_back, which may move the passes and would leave an
        // earlier reference dangling.
        Pass& pass = out.passes[used];
        pass.camera = c;
        const glm::vec4 vp = glm::clamp(c->viewport, glm::vec4(0.0f), glm::vec4(1.0f));
        pass.x = static_cast<int>(std::lround(vp.x * static_cast<float>(width)));
        pass.y = static_cast<int>(std::lround(vp.y * static_cast<float>(height)));
        // Rounding can overshoot the edge: at width 801, a half starting at 0.5 rounds to x = 401
        // and w = 401, and is cut to 400.
        pass.w = std::min(width - pass.x,
                          static_cast<int>(std::lround(vp.z * static_cast<float>(width))));
        pass.h = std::min(height - pass.y,
                          static_cast<int>(std::lround(vp.w * static_cast<float>(height))));
        // The slot is not counted as used, so the next camera takes it over.
        if (pass.w <= 0 || pass.h <= 0) continue;
        BuildPass(world, look, pass, out);
        ++used;
    }
    // Drops passes left from a frame that had more cameras.
    out.passes.resize(used);

    if (ui) ui(scene, out.uiLayers);
    std::vector<const UiLayer*>& sorted = out.sortedUi;
    sorted.clear();
    // These pointers, also kept in overlay and the passes, hold only while uiLayers does not grow,
    // so they are taken after the UI source has run.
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
        // A layer tied to a camera goes to that camera's pass if the mask lets it through; with no
        // such pass it is not drawn.
        for (Pass& p : out.passes)
            if (p.camera == l.camera && l.layer >= 0 && l.layer < 32 &&
                ((p.camera->cullingMask >> l.layer) & 1u))
                p.ui.push_back(&l);
    }

    RenderStats& s = out.stats;
    s.cameras = static_cast<int>(out.passes.size());
    auto uiCost = [&](const UiLayer* l) {
        s.drawCalls += UiDrawCalls(*l);
        s.uiQuads += static_cast<int>(l->drawn().size());
        s.triangles += 2 * static_cast<int>(l->drawn().size());
    };
    for (const Pass& p : out.passes) {
        if (p.clear == Camera::Clear::Sky) {
            // The sky is one call over a grid, two triangles to a cell.
            ++s.drawCalls;
            s.triangles += 2 * kSkyColumns * kSkyRows;
        }
        s.batches += static_cast<int>(p.opaque.size() + p.transparent.size());
        s.drawCalls += static_cast<int>(p.opaque.size() + p.transparent.size());
        // A lit two-sided surface is drawn twice, its back faces on their own.
        for (const auto* batches : {&p.opaque, &p.transparent})
            for (const MeshBatch& b : *batches)
                if (b.material->doubleSided && !b.material->unlit) {
                    // Only calls and triangles rise; the batch count stays as it is.
                    ++s.drawCalls;
                    s.triangles += static_cast<int>(b.range.indexCount / 3 * b.instanceCount);
                }
        for (const auto* list : {&p.shadows, &p.particlesAlpha, &p.particlesAdd})
            if (!list->empty()) {
                ++s.drawCalls;
                // These lists hold loose triangles, three vertices each, and a whole list is one
                // call.
                s.triangles += static_cast<int>(list->size() / 3);
            }
        for (const UiLayer* l : p.ui) uiCost(l);
    }
    for (const UiLayer* l : out.overlay) uiCost(l);
}

}  // namespace rt::detail
