// Caches, materials and the environment of the art.
#include <map>
#include <mutex>

#include "procedural/art_internal.h"

namespace art {

namespace detail {

namespace {
// One lock serves both caches. It is recursive because the maker runs while it is held and may
// itself ask for a cached mesh or material; a plain mutex would lock up there.
std::recursive_mutex& CacheMutex() {
    static std::recursive_mutex m;
    return m;
}
}  // namespace

// Looked up by a view: a piece laid in play finds its mesh without making a key string.
rt::MeshPtr CachedMesh(std::string_view key, const std::function<rt::MeshPtr()>& make) {
    static std::map<std::string, rt::MeshPtr, std::less<>> cache;
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    // The key alone decides: on a hit the maker is ignored, so whatever changes the shape has to
    // be part of the key.
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Making under the lock keeps two threads from building the same mesh twice; the others wait.
    // If the maker throws, nothing is stored and a later call tries again.
    rt::MeshPtr m = make();
    cache.emplace(std::string(key), m);
    return m;
}

rt::MaterialPtr CachedMaterial(std::string_view key, const std::function<rt::MaterialPtr()>& make) {
    // A separate map, so a material and a mesh may have the same key.
    static std::map<std::string, rt::MaterialPtr, std::less<>> cache;
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    rt::MaterialPtr m = make();
    cache.emplace(std::string(key), m);
    return m;
}

rt::MeshRenderer& AddMeshChild(rt::GameObject& parent, const std::string& name,
                               const rt::MeshPtr& mesh, const Vector3& pos) {
    rt::GameObject& child = parent.CreateChild(name);
    child.setLocalPosition(pos);
    return child.AddComponent<rt::MeshRenderer>(mesh, VertexColorMaterial());
}

rt::GameObject& ChildNamed(rt::GameObject& parent, const std::string& name, const Vector3& pos) {
    for (auto& ch : parent.children())
        if (ch->name() == name) return *ch;
    rt::GameObject& c = parent.CreateChild(name);
    c.setLocalPosition(pos);
    return c;
}

void SetBindPoses(rt::Mesh& mesh, const std::vector<std::string>& names,
                  const std::vector<Vector3>& positions) {
    mesh.boneNames = names;
    mesh.bindPoses.clear();
    // The bones are placed without rotation or scale, so the inverse of the rest pose is just the
    // opposite move.
    for (const Vector3& p : positions) mesh.bindPoses.push_back(Translate(-p));
}

rt::ObjectList MakeBones(rt::GameObject& root, const std::vector<std::string>& names,
                         const std::vector<int>& parents, const std::vector<Vector3>& positions) {
    rt::ObjectList bones;
    for (size_t i = 0; i < names.size(); ++i) {
        const int p = parents[i];
        rt::GameObject& parent = p < 0 ? root : *bones[static_cast<size_t>(p)];
        const Vector3 parentPos = p < 0 ? Vector3(0.0f) : positions[static_cast<size_t>(p)];
        rt::GameObject& b = parent.CreateChild(names[i]);
        // Both positions are in model space: Foot_L at height 0.05 under Leg_L at 0.32 gets a
        // local height of -0.27.
        b.setLocalPosition(positions[i] - parentPos);
        bones.push_back(&b);
    }
    return bones;
}

}  // namespace detail

rt::MaterialPtr VertexColorMaterial() {
    return detail::CachedMaterial("VertexColor", [] { return rt::Material::Make("VertexColor"); });
}

void ApplyEnvironment(rt::Scene& scene) {
    auto& rs = scene.system<rt::RenderSettings>();
    rs.skyTopColor = kSkyTop;
    rs.skyHorizonColor = kSkyHorizon;
    rs.fog = true;
    // Fog in the horizon's colour lets distant pieces melt into the sky.
    rs.fogColor = kSkyHorizon;
    rs.fogStart = 40.0f;
    rs.fogEnd = 125.0f;
}

rt::Light& AddSunLight(rt::GameObject& obj) {
    rt::Light& l = obj.AddComponent<rt::Light>();
    // The three numbers have a length of about 1.03, hence the normalising.
    l.direction = glm::normalize(Vector3(0.35f, -0.8f, 0.55f));
    l.color = glm::vec3(1.0f, 0.96f, 0.88f);
    l.intensity = 0.7f;
    l.ambientColor = glm::vec3(0.68f, 0.72f, 0.82f);
    l.ambientGroundColor = glm::vec3(0.58f, 0.55f, 0.5f);
    return l;
}

}  // namespace art
