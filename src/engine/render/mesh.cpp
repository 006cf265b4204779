// Meshes, materials and the global shader values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "engine/render/internal.h"

namespace rt {

namespace {
// Hands out ids for meshes, materials and bitmaps, cuts long meshes into chunks for culling,
// checks mesh data and keeps named shader floats. Ids come from atomic counters that start at 1,
// and a copy-constructed mesh or material draws a fresh one. MakeChunks leans on Validate and
// RecalculateBounds before it reorders the indices, and Validate in turn knows the chunk layout
// that MakeChunks leaves. The shader values sit in one map behind a mutex. CurveGlsl writes the
// shader twin of CurvatureDrop from the same constants.
std::atomic<uint64_t> g_nextMeshId{1};
std::atomic<uint64_t> g_nextMaterialId{1};
std::atomic<uint64_t> g_nextBitmapUid{1};
}  // namespace

uint64_t NewBitmapUid() {
    return g_nextBitmapUid.fetch_add(1);
}

Mesh::Mesh() : id_(g_nextMeshId.fetch_add(1)) {}

// Copies the vertex data and chunks but not the id: the frame builder sorts by mesh id, and a copy
// can be edited apart from its source.
Mesh::Mesh(const Mesh& o)
    : name(o.name),
      positions(o.positions),
      normals(o.normals),
      colors(o.colors),
      uvs(o.uvs),
      glow(o.glow),
      boneIndices(o.boneIndices),
      boneWeights(o.boneWeights),
      indices(o.indices),
      submeshes(o.submeshes),
      bindPoses(o.bindPoses),
      boneNames(o.boneNames),
      boundsMin(o.boundsMin),
      boundsMax(o.boundsMax),
      chunks(o.chunks),
      id_(g_nextMeshId.fetch_add(1)) {}

void Mesh::RecalculateBounds() {
    if (positions.empty()) {
        boundsMin = boundsMax = Vector3(0.0f);
        return;
    }
    boundsMin = boundsMax = positions[0];
    for (const Vector3& p : positions) {
        boundsMin = glm::min(boundsMin, p);
        boundsMax = glm::max(boundsMax, p);
    }
}

// Cuts the mesh along z into at most 64 slices and reorders the triangles so that each slice is
// one run of indices. The vertices stay as they are. A mesh that cannot be cut ends up with no
// chunks.
void Mesh::MakeChunks(float length) {
    chunks.clear();
    const size_t tris = indices.size() / 3;
    // Written as !(length > 0) so that NaN is turned away too. Validate has to come after the
    // clear, or stale chunks could fail it, and before the positions are read through the indices.
    if (!submeshes.empty() || tris == 0 || !(length > 0.0f) || !Validate().empty()) return;
    RecalculateBounds();
    const float span = boundsMax.z - boundsMin.z;
    // A span of 100 with length 30 gives 4 chunks. The limit is applied while still a float, so a
    // tiny length cannot overflow the int.
    const int count = static_cast<int>(std::min(64.0f, std::ceil(span / length)));
    if (count < 2) return;
    auto slot = [&](size_t t) {
        const float z = (positions[indices[3 * t]].z + positions[indices[3 * t + 1]].z +
                         positions[indices[3 * t + 2]].z) /
                        3.0f;
        return std::clamp(static_cast<int>((z - boundsMin.z) / span * static_cast<float>(count)), 0,
                          count - 1);
    };
    // A stable counting sort: triangles keep their order within a chunk.
    std::vector<uint32_t> start(static_cast<size_t>(count) + 1, 0);
    // Counts go one place up, so the running sum below turns them into first triangles: 2, 0 and 3
    // triangles give start = 0, 2, 2, 5.
    for (size_t t = 0; t < tris; ++t) ++start[static_cast<size_t>(slot(t)) + 1];
    for (int c = 0; c < count; ++c) start[c + 1] += start[c];
    std::vector<uint32_t> sorted(indices.size());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t t = 0; t < tris; ++t) {
        const uint32_t at = 3 * next[static_cast<size_t>(slot(t))]++;
        for (size_t k = 0; k < 3; ++k) sorted[at + k] = indices[3 * t + k];
    }
    indices.swap(sorted);
    for (int c = 0; c < count; ++c) {
        // A slice without triangles makes no chunk, so there may be fewer than count.
        if (start[c] == start[c + 1]) continue;
        MeshChunk ch;
        ch.firstIndex = 3 * start[c];
        ch.indexCount = 3 * (start[c + 1] - start[c]);
        // Bounds come from the triangles themselves, not the slice: sorted by its centre, a
        // triangle may reach into the neighbouring slices.
        ch.boundsMin = ch.boundsMax = positions[indices[ch.firstIndex]];
        for (uint32_t i = ch.firstIndex; i < ch.firstIndex + ch.indexCount; ++i) {
            ch.boundsMin = glm::min(ch.boundsMin, positions[indices[i]]);
            ch.boundsMax = glm::max(ch.boundsMax, positions[indices[i]]);
        }
        chunks.push_back(ch);
    }
    MarkChanged();
}

SubMesh Mesh::submesh(int i) const {
    // A mesh without submeshes counts as one that spans all indices, whatever i is.
    if (submeshes.empty()) return SubMesh{0, static_cast<uint32_t>(indices.size())};
    if (i < 0 || i >= static_cast<int>(submeshes.size())) return SubMesh{};
    return submeshes[static_cast<size_t>(i)];
}

// Returns the first problem found, or an empty string for a sound mesh. The order matters: indices
// are proved in range before the chunk check reads positions through them.
std::string Mesh::Validate() const {
    const size_t n = positions.size();
    // Optional arrays are either empty or one entry per vertex; normals are not optional.
    auto sized = [n](size_t s) { return s == 0 || s == n; };
    if (normals.size() != n) return "normals do not match the vertices";
    if (!sized(colors.size())) return "colours do not match the vertices";
    if (!sized(uvs.size())) return "uvs do not match the vertices";
    if (!sized(glow.size())) return "glow mask does not match the vertices";
    if (boneIndices.size() != boneWeights.size()) return "bone indices and weights differ";
    if (!sized(boneWeights.size())) return "bone weights do not match the vertices";
    if (indices.size() % 3 != 0) return "index count is not a multiple of 3";
    for (uint32_t i : indices)
        if (i >= n) return "index out of range";
    for (const SubMesh& s : submeshes)
        if (static_cast<size_t>(s.firstIndex) + s.indexCount > indices.size())
            return "submesh out of range";
    if (!chunks.empty()) {
        if (!submeshes.empty()) return "chunks in a mesh with submeshes";
        size_t at = 0;
        for (const MeshChunk& c : chunks) {
            // Chunks must lie end to end from index 0, because the frame builder draws a run of
            // them as a single range.
            if (c.firstIndex != at || c.indexCount % 3 != 0 || at + c.indexCount > indices.size())
                return "chunks do not follow each other";
            for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
                const Vector3& p = positions[indices[i]];
                if (glm::any(glm::lessThan(p, c.boundsMin)) ||
                    glm::any(glm::greaterThan(p, c.boundsMax)))
                    return "a chunk's triangle lies outside its bounds";
            }
            at += c.indexCount;
        }
        if (at != indices.size()) return "chunks do not cover the indices";
    }
    if (!boneWeights.empty()) {
        if (bindPoses.empty()) return "bone weights without bind poses";
        if (!boneNames.empty() && boneNames.size() != bindPoses.size())
            return "bone names do not match the bind poses";
        for (const glm::u8vec4& b : boneIndices)
            for (int k = 0; k < 4; ++k)
                if (b[k] >= bindPoses.size()) return "bone index out of range";
    }
    return "";
}

Material::Material() : id_(g_nextMaterialId.fetch_add(1)) {}

Material::Material(const Material& o)
    : name(o.name),
      color(o.color),
      texture(o.texture),
      emissive(o.emissive),
      glow(o.glow),
      unlit(o.unlit),
      transparent(o.transparent),
      additive(o.additive),
      doubleSided(o.doubleSided),
      curved(o.curved),
      fog(o.fog),
      farFade(o.farFade),
      renderQueue(o.renderQueue),
      id_(g_nextMaterialId.fetch_add(1)) {}

std::shared_ptr<Material> Material::Make(std::string name, glm::vec4 color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    return m;
}

namespace {
std::mutex g_globalsMutex;
std::unordered_map<std::string, float>& Globals() {
    static std::unordered_map<std::string, float> g;
    return g;
}
}  // namespace

void ShaderGlobals::SetFloat(const std::string& name, float v) {
    std::lock_guard<std::mutex> lock(g_globalsMutex);
    Globals()[name] = v;
}

float ShaderGlobals::GetFloat(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_globalsMutex);
    auto it = Globals().find(name);
    // An unset name reads as 0; Has tells it from a stored 0.
    return it == Globals().end() ? 0.0f : it->second;
}

bool ShaderGlobals::Has(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_globalsMutex);
    return Globals().count(name) != 0;
}

void ShaderGlobals::Clear() {
    std::lock_guard<std::mutex> lock(g_globalsMutex);
    Globals().clear();
}

float CurvatureDrop(float forward, float curvature, float trimming) {
    // Trimming keeps a flat stretch in front of the camera (0.06: six units) before the bend.
    const float d = std::max(0.0f, forward - trimming * kCurveFlat);
    return curvature * kCurveDrop * d * d;
}

namespace detail {

namespace {

// The shortest decimal with a point that reads back as `v` (GLSL ES turns no int into a float).
std::string GlslFloat(float v) {
    // Room for the largest float: a sign, 39 digits, the point, 47 decimals and the terminator
    // make 89.
    char buf[96];
    // Starting at one decimal guarantees the point: 100 becomes "100.0", and 0.0005 stops at four
    // decimals.
    for (int digits = 1; digits < 48; ++digits) {
        std::snprintf(buf, sizeof(buf), "%.*f", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

std::string CurveGlsl() {
    // The drop is written in the order the shaders always multiplied it, so the pictures keep
    // every pixel: scale * bend.x * CURVE_DROP * d * d.
    return "#define CURVE_DROP " + GlslFloat(kCurveDrop) + "\n#define CURVE_FLAT " +
           GlslFloat(kCurveFlat) +
           "\nfloat CurveDrop(vec3 rel, vec3 camFwd, vec2 bend, float scale) {\n"
           "    float d = max(0.0, dot(rel, camFwd) - bend.y * CURVE_FLAT);\n"
           "    return scale * bend.x * CURVE_DROP * d * d;\n"
           "}\n";
}

}  // namespace detail

}  // namespace rt
