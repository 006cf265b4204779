#pragma once
// What a frame draws, worked out once from the scene and then either drawn (GL) or only
// counted (headless). Private to the renderers.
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
    // A box of model space placed by `model`. Seen, `*near` (if given) says whether some of
    // it may be inside the near fade.
    bool Sees(const glm::mat4& model, const glm::vec3& lo, const glm::vec3& hi, Surface surface,
              bool* near = nullptr) const;
    // The run of a mesh's chunks seen (first, last); first > last when none is.
    std::pair<size_t, size_t> SeenChunks(const Mesh& mesh, const glm::mat4& model,
                                         Surface surface) const;

private:
    // The frustum planes side by side, two more that every box passes making up eight lanes.
    // Each normal is split into its positive and negative parts: the box's farthest corner
    // along it is then max * positive + min * negative, with nothing to choose per plane.
    static constexpr int kLanes = 8;
    alignas(16) float posX_[kLanes], posY_[kLanes], posZ_[kLanes];
    alignas(16) float negX_[kLanes], negY_[kLanes], negZ_[kLanes];
    alignas(16) float w_[kLanes];
    glm::vec3 camPos_, forward_;
    float reachX_ = 0.0f, reachZ_ = 0.0f;  // |forward_| along x and z
    float k_ = 0.0f, d0_ = 0.0f;           // the bend, as CurvatureDrop
    // The line of sight that grazes the bent ground, from the camera down to where it
    // touches (forward distance `tangent_`), falling by `slope_` a unit.
    bool horizon_ = false;
    float tangent_ = 0.0f, slope_ = 0.0f;
    float fadeEnd_ = 0.0f;  // what fades lies past it, dissolved into what is behind (0: none)
    float nearEnd_ = 0.0f;  // the near fade thins out what is nearer (0: none)
};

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
