#pragma once
// Rendering: meshes, materials, the render components, global shader values and the renderer.
//
// Coordinates follow the scene's convention: +z forward, +x to the right, y up (a left-handed
// view: the camera looks along its own +z and its +x is the right of the picture).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/types.h"
#include "platform/image.h"
#include "platform/object.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/ui_draw.h"

namespace rt {

// ---- CPU-side geometry ----

// A range of a mesh's index list drawn with one material.
struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// A span of a mesh's index list with the bounds of its triangles.
struct MeshChunk {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    Vector3 boundsMin{0.0f};
    Vector3 boundsMax{0.0f};
};

// Triangle geometry with per-vertex colours. Built on any thread; the renderer uploads it on
// the frame thread the first time it is drawn, and again after MarkChanged().
class Mesh {
public:
    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;          // unit length, one per vertex
    std::vector<glm::vec4> colors;         // linear RGBA; empty: white
    std::vector<Vector2> uvs;              // empty: (0, 0)
    std::vector<float> glow;               // 0..1 per vertex: how much a glowing material lights it
    std::vector<glm::u8vec4> boneIndices;  // skinned meshes: four bone slots per vertex
    std::vector<glm::vec4> boneWeights;    // weights of the four slots, summing to 1
    std::vector<uint32_t> indices;         // triangles, counter-clockwise seen from outside
    std::vector<SubMesh> submeshes;        // empty: one submesh of every index
    // Skinned meshes: per bone, model space to that bone's space in the bind pose.
    std::vector<glm::mat4> bindPoses;
    std::vector<std::string> boneNames;  // the bone each bind pose belongs to

    // Axis-aligned bounds in model space (RecalculateBounds fills them).
    Vector3 boundsMin{0.0f};
    Vector3 boundsMax{0.0f};
    void RecalculateBounds();
    // A big mesh without submeshes may come in chunks that follow each other in the index
    // list and cover it: a camera draws only the run of chunks it can see (MakeChunks).
    std::vector<MeshChunk> chunks;
    // Orders the triangles along z into chunks about `length` long (none for a short mesh or
    // one with submeshes). Changing the indices afterwards wants the chunks cleared.
    void MakeChunks(float length);

    // A lighter stand-in, drawn instead where the mesh is at least `farDistance` units from the
    // camera (units of the mesh: a scaled object switches further away or nearer). It may have
    // one of its own. A chunked mesh switches chunk by chunk: its stand-in has as many chunks,
    // each within the bounds of the mesh's own, culled by those. A copy has none: it may be
    // changed, and the stand-in would not follow.
    std::shared_ptr<Mesh> farVariant;
    float farDistance = 0.0f;

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_.load(); }
    // Tells the renderer to upload the data again.
    void MarkChanged() { version_.fetch_add(1); }

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    int submeshCount() const { return submeshes.empty() ? 1 : static_cast<int>(submeshes.size()); }
    SubMesh submesh(int i) const;
    bool skinned() const { return !boneWeights.empty() && !bindPoses.empty(); }
    // "" when the arrays agree with each other; otherwise what is wrong.
    std::string Validate() const;

private:
    uint64_t id_;
    std::atomic<uint64_t> version_{1};
};
using MeshPtr = std::shared_ptr<Mesh>;

// How a surface is shaded. Mesh colours are multiplied by `color` and the texture.
class Material {
public:
    Material();
    Material(const Material& other);
    Material& operator=(const Material&) = delete;
    static std::shared_ptr<Material> Make(std::string name, glm::vec4 color = glm::vec4(1.0f));

    std::string name;
    glm::vec4 color{1.0f};
    ImagePtr texture;          // null: none
    glm::vec3 emissive{0.0f};  // added to every pixel
    float glow = 0.0f;         // 0..1: vertices with a glow mask shine at full colour
    bool unlit = false;        // no light, colour as is
    bool transparent = false;  // alpha-blended, drawn after the opaque surfaces
    bool additive = false;     // with transparent: adds light instead of blending
    bool doubleSided = false;
    bool curved = true;  // bent by the world curvature
    bool fog = true;     // fades into the fog colour with distance
    // Dissolves with the scene's far fade. Off: a sky layer beyond it, which the faded scenery
    // shows through; give it a renderQueue below the scenery's so it is drawn first.
    bool farFade = true;
    int renderQueue = 0;  // within opaque or transparent: lower first

    uint64_t id() const { return id_; }

private:
    uint64_t id_;
};
using MaterialPtr = std::shared_ptr<Material>;

// ---- Global shader values ----

// Process-wide named floats the shaders read ("_Curvature", "_Trimming"). Thread-safe.
class ShaderGlobals {
public:
    static void SetFloat(const std::string& name, float v);
    // 0 when never set.
    static float GetFloat(const std::string& name);
    static bool Has(const std::string& name);
    static void Clear();
};

// The world bend: `forward` units ahead of the camera a point drops by curvature * kCurveDrop *
// d * d, d = max(0, forward - trimming * kCurveFlat); shaders, culling and benchmarks use these.
inline constexpr float kCurveDrop = 0.0005f;  // per unit of curvature and square unit
inline constexpr float kCurveFlat = 100.0f;   // units of flat stretch per unit of trimming
// How far a point `forward` units ahead of the camera drops.
float CurvatureDrop(float forward, float curvature, float trimming);

// ---- Components ----

// An axis-aligned box in the world: its centre, its half extents and the radius of the sphere
// around it.
struct PlacedBox {
    Vector3 center{0.0f};
    Vector3 extent{0.0f};
    float radius = 0.0f;
};

// Common part of the mesh renderers.
class RenderComponent : public Component {
public:
    MeshPtr mesh;
    pool::Vector<MaterialPtr> materials;  // one per submesh; the last one serves the rest

    // The world bounds of the mesh and of its chunks, kept by the frame list while the
    // object's placement and the mesh stay as they were.
    struct PlacedBounds {
        uint64_t placement = 0;  // the object's placementVersion they were placed at; 0: none
        uint64_t meshId = 0, meshVersion = 0;
        float scale = 1.0f;  // the placement's largest scale
        PlacedBox whole;
        pool::Vector<PlacedBox> chunks;
    };
    mutable PlacedBounds placed;

    MaterialPtr material() const { return materials.empty() ? nullptr : materials[0]; }
    void setMaterial(MaterialPtr m);
    // A soft round shadow on the ground under the object (radius in units; 0: none).
    float shadowRadius = 0.0f;
    Vector2 shadowOffset{0.0f};  // x, z offset in the object's axes

    void OnActivate() override;
    void OnDeactivate() override;

protected:
    explicit RenderComponent(ComponentKind kind = ComponentKind::Other) : Component(false, kind) {}
};

class MeshRenderer : public RenderComponent {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(MeshPtr m, MaterialPtr mat = nullptr);
};

// A mesh deformed by a list of bone objects. Bone i moves the vertices weighted to slot i
// with bones[i].localToWorld * mesh.bindPoses[i].
class SkinnedMeshRenderer : public RenderComponent {
public:
    static constexpr int kMaxBones = 32;
    SkinnedMeshRenderer() : RenderComponent(ComponentKind::SkinnedMeshRenderer) {}
    explicit SkinnedMeshRenderer(MeshPtr m, MaterialPtr mat = nullptr);

    ObjectList bones;
    GameObject* rootBone = nullptr;
    // Fills `bones` with the objects named by mesh->boneNames found under `root`; false when
    // one is missing (its slot stays null and follows this renderer's object).
    bool BindBonesByName(GameObject& root);
};

// Billboard particles: bursts and continuous emission, simulated in the animation phase.
class ParticleSystem : public Component {
public:
    enum class Space : uint8_t { Local, World };
    enum class Shape : uint8_t { Point, Sphere, Ring };
    enum class Look : uint8_t { Soft, Star, Spark };

    // Room for the default cap of live particles: the first burst in play grows nothing.
    ParticleSystem() : Component(false) { particles_.reserve(static_cast<size_t>(maxParticles)); }

    // Emission.
    bool looping = true;
    bool playOnActivate = false;  // starts each time the object becomes active
    float duration = 1.0f;        // length of one emission cycle
    float rate = 10.0f;           // particles per second while emitting
    int burst = 0;                // particles at the start of each cycle
    int maxParticles = 256;
    // Particles.
    float lifetime = 1.0f;
    float lifetimeJitter = 0.0f;  // fraction of lifetime, random +-
    float speed = 1.0f;
    float speedJitter = 0.0f;             // fraction of speed
    Vector3 direction{0.0f, 1.0f, 0.0f};  // in the object's axes
    float spread = 30.0f;                 // cone half-angle in degrees (180: all round)
    Shape shape = Shape::Point;
    float shapeRadius = 0.0f;
    float startSize = 0.2f;
    float endSize = 0.0f;
    float sizeJitter = 0.0f;  // fraction of size
    // Colour over life: evenly spaced keys (at least one).
    std::vector<glm::vec4> colorOverLife{glm::vec4(1.0f), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f)};
    Vector3 gravity{0.0f};    // world units/s^2
    float drag = 0.0f;        // fraction of speed lost per second
    float orbitSpeed = 0.0f;  // degrees per second about the object's y axis (local space)
    float spinSpeed = 0.0f;   // billboard spin, degrees per second
    Space space = Space::Local;
    Look look = Look::Soft;
    bool additive = true;
    uint32_t seed = 1;  // every Play restarts the random sequence from this

    void Play();
    // Stops emitting; live particles run out their lives.
    void Stop();
    // Stops and removes every particle.
    void Clear();
    // Play was called, Stop was not, and it still emits or has live particles.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const;
    int particleCount() const { return static_cast<int>(particles_.size()); }

    // One simulation step (the scene's render system calls it in the animation phase).
    void Simulate(float dt);

    struct Particle {
        Vector3 pos{0.0f};  // local or world, per `space`
        Vector3 vel{0.0f};
        float age = 0.0f;
        float life = 1.0f;
        float size = 0.2f;
        float angle = 0.0f;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    glm::vec4 ColorAt(float t) const;  // t: age / life

    void OnActivate() override;
    void OnDeactivate() override;

private:
    void Emit(int n);
    float Rand();  // [0, 1)
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0.0f;
    float emitCarry_ = 0.0f;
    uint32_t rng_ = 1;
};

class Camera : public Component {
public:
    enum class Clear : uint8_t { Sky, Color, DepthOnly, Nothing };
    Camera() : Component(false) {}

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 400.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height
    Clear clear = Clear::Sky;
    glm::vec4 clearColor{0.55f, 0.78f, 0.95f, 1.0f};
    uint32_t cullingMask = 0xffffffffu;          // bit per layer
    int depth = 0;                               // lower draws first
    glm::vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, w, h as fractions of the target

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;

    void OnActivate() override;
    void OnDeactivate() override;
};

// The directional sun and the ambient light. The first active one in a scene is used.
class Light : public Component {
public:
    Light() : Component(false) {}
    // The way the light travels; zero: along the object's own +z (turn the object to aim it).
    Vector3 direction{0.0f};
    glm::vec3 color{1.0f, 0.96f, 0.88f};
    float intensity = 0.7f;
    glm::vec3 ambientColor{0.68f, 0.72f, 0.82f};       // from above
    glm::vec3 ambientGroundColor{0.58f, 0.55f, 0.5f};  // from below
    // The direction in use, unit length.
    Vector3 TravelDirection() const;

    void OnActivate() override;
    void OnDeactivate() override;
};

// Scene-wide look: sky gradient and distance fog. `scene.system<RenderSettings>()`.
class RenderSettings : public SceneSystem {
public:
    explicit RenderSettings(Scene&) {}
    glm::vec3 skyTopColor{0.30f, 0.60f, 0.98f};
    glm::vec3 skyHorizonColor{0.74f, 0.89f, 1.0f};
    bool fog = true;
    glm::vec3 fogColor{0.74f, 0.89f, 1.0f};
    float fogStart = 40.0f;
    float fogEnd = 125.0f;
    // Everything, fogged material or not, dissolves from farFadeStart to farFadeEnd (units from
    // the camera) into what is drawn behind it, the sky and the sky layers on it, or into the
    // fog colour for a camera that clears to something else, so what appears at the far end
    // fades in. 0: off.
    float farFadeStart = 0.0f;
    float farFadeEnd = 0.0f;
    // Surfaces closer to the camera than nearFadeEnd thin out in a fixed dither, gone at
    // nearFadeStart, so nothing passing the camera shows its inside cut by the near plane.
    // 0: off.
    float nearFadeStart = 0.0f;
    float nearFadeEnd = 0.0f;
};

// Per-scene lists of the active render components; simulates particles in Animate.
class RenderWorld : public SceneSystem {
public:
    explicit RenderWorld(Scene& scene);
    void Animate(double dt) override;

    std::vector<RenderComponent*> renderers;
    std::vector<ParticleSystem*> particles;
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    Scene& scene() const { return scene_; }

    template <class T>
    static void Add(std::vector<T*>& list, T* c) {
        for (T* x : list)
            if (x == c) return;
        list.push_back(c);
    }
    template <class T>
    static void Remove(std::vector<T*>& list, T* c) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == c) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

private:
    Scene& scene_;
};

// ---- The renderer ----

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int cameras = 0;
    int meshItems = 0;  // renderer-submesh pairs drawn (before instancing)
    int batches = 0;    // mesh draw calls after instancing
    int culled = 0;     // items outside every view
    int particles = 0;
    int uiQuads = 0;
};

using UiSource = std::function<void(Scene&, std::vector<UiLayer>&)>;

// Draws a scene: every camera by depth, then the overlay UI. A process-wide service.
class Renderer : public Service {
public:
    ~Renderer() override;
    // Draws the scene into the current target of width x height pixels.
    virtual void Render(Scene& scene, int width, int height) = 0;
    // Writes the last drawn frame as PNG (call after Render, before the buffer swap); false
    // with the reason in `error` when the picture did not reach the file whole.
    virtual bool SaveScreenshot(const std::string& pngPath, std::string* error = nullptr) = 0;
    virtual bool headless() const = 0;

    void SetUiSource(UiSource source) { ui_ = std::move(source); }
    const RenderStats& stats() const { return stats_; }
    uint64_t framesDrawn() const { return frames_; }

protected:
    UiSource ui_;
    RenderStats stats_;
    uint64_t frames_ = 0;
};

namespace detail {
struct FrameList;
}

// Draws nothing; counts what it would draw exactly as the GL renderer does.
class NullRenderer : public Renderer {
public:
    NullRenderer();
    ~NullRenderer() override;
    void Render(Scene& scene, int width, int height) override;
    bool SaveScreenshot(const std::string&, std::string* error = nullptr) override {
        if (error) *error = "nothing is drawn";
        return false;
    }
    bool headless() const override { return true; }

private:
    std::unique_ptr<detail::FrameList> list_;  // kept across frames
};

// The OpenGL ES 3.0 (or desktop 3.3 core) renderer for the current GL context.
class GlRenderer : public Renderer {
public:
    // Null with a one-line reason when the context cannot serve (no context, shader failure).
    static std::unique_ptr<GlRenderer> Create(std::string* error);
    ~GlRenderer() override;
    void Render(Scene& scene, int width, int height) override;
    bool SaveScreenshot(const std::string& pngPath, std::string* error = nullptr) override;
    bool headless() const override { return false; }
    // Reads the drawn frame back as RGBA8 with the top row first.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // Puts the meshes and textures of a scene that is built but not shown yet on the GPU,
    // spending about `budgetMs` a call (at least one upload); true once nothing is left.
    // Spread over a few frames before a switch, so the new scene's first frame does not.
    bool Prepare(Scene& scene, double budgetMs);
    // "OpenGL ES 3.2 Mesa ..." and the like.
    std::string contextDescription() const;

private:
    struct Impl;
    GlRenderer();
    std::unique_ptr<Impl> impl_;
};

// Draws the runtime's scene once into a hidden window and saves it as PNG. Works without a
// display when SDL_VIDEODRIVER=offscreen. False with a one-line reason in `error`.
bool RenderSceneToPng(Runtime& runtime, const std::string& path, int width, int height,
                      std::string* error = nullptr, const UiSource& ui = {});

}  // namespace rt
