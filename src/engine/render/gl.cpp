// The OpenGL ES 3.0 renderer (desktop 3.3 core runs the same shaders with another first line).
#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "common/files.h"
#include "engine/render/internal.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace rt {

namespace {

// A soft shoulder above 0.72: brightly lit whites keep their shading instead of clipping to
// one flat white.
const char* kShoulder = R"(
vec3 Shoulder(vec3 c) {
    return min(c, vec3(0.72)) + 0.28 * (1.0 - exp(-max(c - 0.72, 0.0) / 0.28));
}
)";

// Surfaces are lit per vertex: the meshes are flat-shaded (each face has its own vertices and
// normal), so that is what lighting each pixel would give, and a pixel only fades and fogs.
const char* kMainVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
layout(location = 4) in float aGlow;
#ifdef SKINNED
layout(location = 5) in vec4 aBones;
layout(location = 6) in vec4 aWeights;
uniform mat4 uBones[32];
#endif
layout(location = 7) in vec4 aM0;
layout(location = 8) in vec4 aM1;
layout(location = 9) in vec4 aM2;
layout(location = 10) in vec4 aM3;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamFwd;
uniform vec2 uBend;  // curvature, trimming
uniform float uCurved;
uniform vec4 uColor;
uniform vec3 uEmissive;
uniform float uGlow;
uniform float uUnlit;
uniform float uFlip;  // -1: the back faces of a two-sided surface, lit from their own side
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
out vec4 vColor;
#ifdef TEXTURED
out vec3 vAdd;
out vec2 vUV;
#endif
out float vDist;
void main() {
#ifdef SKINNED
    mat4 m = uBones[int(aBones.x)] * aWeights.x + uBones[int(aBones.y)] * aWeights.y +
             uBones[int(aBones.z)] * aWeights.z + uBones[int(aBones.w)] * aWeights.w;
#else
    mat4 m = mat4(aM0, aM1, aM2, aM3);
#endif
    vec4 wp = m * vec4(aPos, 1.0);
    vec3 rel = wp.xyz - uCamPos;
    vDist = length(rel);
    // Switches by material are 0 or 1 and mixed in: a branch costs a CPU rasterizer more.
    wp.y -= CurveDrop(rel, uCamFwd, uBend, uCurved);
    gl_Position = uViewProj * wp;

    vec4 base = aColor * uColor;
    vec3 n = mat3(m) * aNormal * uFlip;
    n *= inversesqrt(max(dot(n, n), 1e-20));
    float diff = clamp(dot(n, -uLightDir) * 0.85 + 0.15, 0.0, 1.0);
    vec3 lit = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5) + uLightColor * diff;
    vec3 gain = mix(lit, vec3(1.0), uUnlit);
    // Lamps (the glow mask) look switched off until a glowing material lights them.
    float lamp = clamp(aGlow, 0.0, 1.0);
    float on = lamp * clamp(uGlow, 0.0, 1.0);
    gain = gain * ((1.0 - 0.45 * (lamp - on)) * (1.0 - on)) + 1.35 * on;
    vec3 add = vec3(0.12 * on) + uEmissive;
#ifdef TEXTURED
    vColor = vec4(base.rgb * gain, base.a);
    vAdd = add;
    vUV = aUV;
#else
    vColor = vec4(Shoulder(base.rgb * gain + add), base.a);
#endif
}
)";

// Fades a pixel and writes its colour and alpha. Say `f` is 0.7 from haze, the far fade is 0.5 and
// the pass fades behind: `keep` is 0.5 and `fog` is (0.7 - 0.5) / 0.5 = 0.4. Blended at alpha 0.5,
// the surface keeps 0.5 * 0.6 = 0.3 of the result, the same 1 - `f` it would keep with plain fog.
// The near fade discards pixels against the dither threshold, so it needs no blending.
const char* kMainFS = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec3 vAdd;
in vec2 vUV;
uniform sampler2D uTex;
#endif
in float vDist;
out vec4 fragColor;
uniform vec3 uFogColor;
uniform vec4 uFogs;  // fog start, end; far fade start, end (beyond every distance when off)
uniform vec2 uNear;  // near fade start, end (0: off)
uniform float uFadeBehind;   // the far fade ends in what was drawn behind, not the fog colour
uniform float uTransparent;  // blended: its own alpha counts too
uniform float uAdditive;
// Ordered 4x4 dither threshold of this pixel, in (0, 1).
float Dither() {
    ivec2 q = ivec2(mod(gl_FragCoord.xy, 4.0));
    const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    return (m[q.x + q.y * 4] + 0.5) / 16.0;
}
void main() {
#ifdef NEAR_FADE
    if (uNear.y > 0.0 && (vDist - uNear.x) / (uNear.y - uNear.x) < Dither()) discard;
#endif
#ifdef TEXTURED
    vec4 t = texture(uTex, vUV);
    vec3 c = Shoulder(t.rgb * vColor.rgb + vAdd);
    float a = t.a * vColor.a;
#else
    vec3 c = vColor.rgb;
    float a = vColor.a;
#endif
    float haze = smoothstep(uFogs.x, uFogs.y, vDist);
    float fade = smoothstep(uFogs.z, uFogs.w, vDist);
    float f = max(haze, fade);
    // Faded out behind, a surface is whatever is behind it: the sky, bluer than the fog above
    // the horizon, and the far clouds on it. A far tower leaves no shape of its own on either.
    // Of the haze, only what the fade leaves is fog.
    float behind = uFadeBehind * (1.0 - uAdditive);
    float keep = 1.0 - behind * fade;
    float fog = keep > 0.0 ? (f - behind * fade) / keep : 0.0;
    c = uAdditive > 0.5 ? c * (1.0 - f) : mix(c, uFogColor, fog);
    fragColor = vec4(c, mix(a, mix(1.0, a, uTransparent) * keep, behind));
}
)";

// Quad corners arrive in world space, so there is no model matrix. The distance is taken before
// the curve lowers the vertex, as in the main shader, so bending the world does not shift the
// fades.
const char* kQuadVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamFwd;
uniform vec2 uBend;
out vec2 vUV;
out vec4 vColor;
out float vDist;
void main() {
    vec4 wp = vec4(aPos, 1.0);
    vec3 rel = wp.xyz - uCamPos;
    vDist = length(rel);
    wp.y -= CurveDrop(rel, uCamFwd, uBend, 1.0);
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * wp;
}
)";

// An additive quad fades by going black, since adding black changes nothing; an alpha quad fades
// by losing alpha. The additive colour is multiplied by its alpha here because DrawQuads blends it
// with (one, one), which ignores alpha.
const char* kQuadFS = R"(
in vec2 vUV;
in vec4 vColor;
in float vDist;
out vec4 fragColor;
uniform sampler2D uTex;
uniform vec3 uFogColor;
uniform vec4 uFogs;
uniform float uAdditive;
void main() {
    vec4 c = texture(uTex, vUV) * vColor;
    float f = max(smoothstep(uFogs.x, uFogs.y, vDist), smoothstep(uFogs.z, uFogs.w, vDist));
    if (uAdditive > 0.5) c.rgb *= 1.0 - f; else c.a *= 1.0 - f;
    if (uAdditive > 0.5) c.rgb *= c.a;
    fragColor = c;
}
)";

// Positions are in pixels with y growing upward: (0, 0) lands on the lower left corner (-1, -1)
// and `uScreen` on (1, 1). On a screen 800 wide, x = 200 becomes -0.5.
const char* kUiVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Both kinds of UI image go through one program, so a run of quads switches by uniform and not by
// program. A coverage image has one channel, which becomes the alpha, and the vertex colour then
// tints the white.
const char* kUiFS = R"(
in vec2 vUV;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTex;
uniform float uCoverage;  // 1: a coverage-only image in the red channel, drawn white
void main() {
    vec4 t = texture(uTex, vUV);
    if (uCoverage > 0.5) t = vec4(1.0, 1.0, 1.0, t.r);
    fragColor = t * vColor;
}
)";

// The sky as a grid over the screen, its colour worked out at the corners: across a cell the
// gradient is as good as straight, and a pixel only takes what it is handed.
const char* kSkyVS = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
out vec3 vColor;
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
    // Two triangles a cell: corners (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    ivec2 at = ivec2(cell % SKY_COLUMNS, cell / SKY_COLUMNS) +
               ivec2(corner == 1 || corner == 2 || corner == 4 ? 1 : 0,
                     corner == 2 || corner >= 4 ? 1 : 0);
    vec2 ndc = vec2(at) / vec2(SKY_COLUMNS, SKY_ROWS) * 2.0 - 1.0;
    // The view ray through a far-plane point.
    vec4 q = uInvViewProj * vec4(ndc, 1.0, 1.0);
    float t = smoothstep(-0.02, 0.55, normalize(q.xyz - uCamPos * q.w).y);
    vColor = mix(uSkyHorizon, uSkyTop, pow(t, 0.8));
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

const char* kSkyFS = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// One interleaved vertex as the mesh buffers hold it. PackVertices fills it and MakeMeshArrays
// describes it to GL by field offset, so a field added or moved has to be handled in both.
struct GpuVertex {
    float pos[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
    float glow;
    uint8_t bones[4];
    float weights[4];
};
// 12 + 12 + 4 + 8 + 4 + 4 + 16 bytes, with no padding between the fields.
static_assert(sizeof(GpuVertex) == 60, "packed vertex layout");

// What the GPU holds of one mesh. It may be drawn from when `vao` is set, `partial` is false and
// `version` equals the mesh's own; Upload and UploadPiece test exactly that.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    // The mesh version last sent whole; while `partial` is true it says nothing about the buffers.
    uint64_t version = 0;
    bool partial = false;  // its buffers are being filled across Prepare calls
    // Set when an upload is complete. AnyMeshArray reads it to find a mesh with at least one
    // triangle.
    size_t indexCount = 0;
    // Weak, so this cache does not keep a mesh alive; Sweep frees the buffers once the last
    // outside owner is gone.
    std::weak_ptr<Mesh> owner;
};

// One uploaded bitmap, found by the bitmap's address. An address can be reused, so a hit counts
// when `uid` and `version` match as well.
struct GpuTexture {
    GLuint tex = 0;
    // Kept here so that CollectWarmDraws can list UI draws from the texture table without touching
    // the bitmaps, which may no longer exist.
    uint8_t sampling = 0;  // TextureSampling of the bitmap
    uint64_t uid = 0;      // the bitmap uploaded (another may take its address later)
    uint64_t version = 0;
    uint64_t lastUsed = 0;  // frame number
};

// A shader program and its build state: `id` 0 with `failed` false is not built yet, a non-zero
// `id` is ready, and `failed` means it is not tried again.
struct Program {
    GLuint id = 0;
    // Its sources; it is built when first drawn with, or in a spare moment before.
    const char* vs = nullptr;
    // Plain pointers: the text belongs to string literals or to Impl's `mainVs`, `mainFs` and
    // `skyDefines`, which must stay unchanged as long as a build may still come.
    const char* fs = nullptr;
    const char* defines = "";
    bool failed = false;  // the driver refused it: what it would draw is left out
    // The Impl::passStamp whose pass values this program holds; UseMain compares the two.
    uint64_t passStamp = 0;
    // Locations by name, filled on first use. They hold for this one link of the program.
    std::unordered_map<std::string, GLint> locs;
    // A name the program does not have gives -1, which is remembered like any other answer. GL
    // ignores a uniform set at -1, so shared code such as SetPassUniforms can set values that some
    // programs lack.
    GLint loc(const char* name) {
        auto it = locs.find(name);
        if (it != locs.end()) return it->second;
        const GLint l = glGetUniformLocation(id, name);
        locs.emplace(name, l);
        return l;
    }
};

using Clock = std::chrono::steady_clock;

// Whether the renderer can put `img` on the GPU (else it draws with the white texture).
bool Uploadable(const Bitmap* img) {
    // The size check keeps glTexImage2D from reading past the pixel data. A 64x32 image needs 8192
    // bytes in `rgba`, or 2048 in `coverage`, which takes precedence when it is not empty.
    if (!img || img->width <= 0 || img->height <= 0) return false;
    const size_t pixels = static_cast<size_t>(img->width) * static_cast<size_t>(img->height);
    return img->coverage.empty() ? img->rgba.size() >= pixels * 4 : img->coverage.size() >= pixels;
}

// What of a texture a driver builds its shader variants for: its format, its filter and
// whether each side is a power of two. 0: the white texture.
uint8_t TextureSampling(const Bitmap* img) {
    if (!Uploadable(img)) return 0;
    // A power of two has a single bit set, so clearing its lowest bit leaves 0. Uploadable has
    // already ruled out sizes below 1.
    auto pot = [](int n) { return (n & (n - 1)) == 0; };
    // The leading 1 keeps every real texture apart from the white one. A linear RGBA image of
    // 64x64 gives 1 + 2 + 4 + 8 = 15; a nearest coverage image of 100x64 gives 1 + 1 + 8 = 10.
    return static_cast<uint8_t>(1 + (img->coverage.empty() ? 0 : 1) + (img->linearFilter ? 2 : 0) +
                                (pot(img->width) ? 4 : 0) + (pot(img->height) ? 8 : 0));
}

// One kind of draw: a program and the render states it is drawn with.
struct WarmDraw {
    // The numeric values go into Key, where the kind has two bits.
    enum class Kind : uint8_t { Main, Quads, Ui, Sky };
    enum class Blend : uint8_t { None, Alpha, Add, AddOne };  // AddOne: the quads' (one, one)
    Kind kind = Kind::Main;
    uint8_t build = 0;  // of the main shader, as Impl::mains
    Blend blend = Blend::None;
    bool depthWrite = true;
    bool cull = false;
    GLuint tex = 0;  // bound to unit 0 (0: the white texture; the quads take the atlas)
    uint8_t sampling = 0;
    // The same key for draws the driver tells apart by nothing else.
    uint64_t Key() const {
        // Sampling counts where the texture can differ between draws: in the UI and in the
        // textured main builds, whose index is odd. Quads read the atlas every time and the sky
        // reads no texture.
        const bool sampled = kind == Kind::Ui || (kind == Kind::Main && (build & 1) != 0);
        // Bits 0-1 hold the kind, 2-4 the build, 5-6 the blend, 7 depth writes, 8 culling and 9
        // upward the sampling. Main build 1 with Alpha, depth writes, culling and sampling 15
        // gives 4 + 32 + 128 + 256 + 7680 = 8100. A further blend mode would not fit its two bits.
        return static_cast<uint64_t>(kind) | uint64_t{build} << 2 |
               static_cast<uint64_t>(blend) << 5 | uint64_t{depthWrite} << 7 | uint64_t{cull} << 8 |
               uint64_t{sampled ? sampling : 0u} << 9;
    }
};

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// All GL objects and the state kept between frames. Prepare and Render work on the same mesh,
// texture and program tables, so what Prepare puts there a later draw finds ready, and what it did
// not get to is made at the first draw. Every method expects the GL context to be current.
struct GlRenderer::Impl {
    // Set by Init before the sources are put together; it picks the first lines of every shader.
    bool es = true;
    // The main shader in eight builds: near-fading or not, skinned or not, textured or not
    // (index near * 4 + skinned * 2 + textured); a build does only its own work per vertex and
    // per pixel. One that can leave pixels out loses the early depth test on many GPUs.
    Program mains[8];
    // `ui` is compiled in Init, which is why BuildOne does not list it.
    Program quad, ui, sky;
    // Null makes UseMain bind its program again. Code that binds a program by another route has to
    // see that this is cleared before the next mesh batch.
    Program* current = nullptr;  // the one in use
    uint64_t passStamp = 0;      // bumped per pass: a main build gets the pass values once
    // By mesh id. References into the table stay good when entries are added, and end when Sweep
    // erases the entry.
    std::unordered_map<uint64_t, GpuMesh> meshes;
    std::unordered_map<const Bitmap*, GpuTexture> textures;
    // `white` is also the mark for "no usable texture": comparing a texture name with it picks the
    // untextured build of the main shader.
    GLuint white = 0, atlas = 0;
    // Prepare: what the scene being prepared still has to upload.
    const Scene* preparing = nullptr;
    // Shared pointers, so the meshes and images stay alive between the Prepare calls that work
    // through the lists. Both lists are taken from the back.
    std::vector<MeshPtr> toUpload;
    std::vector<ImagePtr> toTexture;
    // The result of the last PackVertices call; the next call overwrites it.
    std::vector<GpuVertex> packed;  // kept across uploads
    // The big mesh being uploaded in pieces: its id, version and how much is there
    // (vertices, then indices).
    struct Piece {
        // Both go back to 0 through `piece = {}` when no upload is under way.
        uint64_t id = 0, version = 0;
        size_t done = 0;
    } piece;
    // At 60 bytes a vertex, one step sends at most 491520 bytes.
    static constexpr size_t kPieceVertices = 8192;
    // At 4 bytes an index, one step sends at most 262144 bytes.
    static constexpr size_t kPieceIndices = 65536;
    // Drivers build a shader variant for each set of render states a program is first drawn
    // with (a CPU rasterizer takes milliseconds a variant): the prepared scene's are drawn
    // ahead, invisibly. `warmed` holds every combination done so far, by WarmKey.
    std::vector<WarmDraw> toWarm;
    // Keys stay for the life of the renderer, so a later scene adds draws just for combinations
    // that are new.
    std::unordered_set<uint64_t> warmed;
    bool warmListed = false;  // toWarm holds the prepared scene's
    GLuint warmVao = 0;       // a complete mesh's, for the main shader's draws
    // Holds the instance matrices of the whole frame; each batch reads from its own offset.
    GLuint instanceVbo = 0;
    GLuint quadVao = 0, quadVbo = 0;
    GLuint uiVao = 0, uiVbo = 0;
    // Has no attributes. The sky makes its vertices from gl_VertexID, but a core profile still
    // wants a vertex array bound to draw.
    GLuint emptyVao = 0;
    // Size of the last rendered frame, which ReadPixels reads back; 0 until there has been one.
    int lastW = 0, lastH = 0;
    int drawCalls = 0, triangles = 0;
    // Uploads since the counters were last read (by a frame's note or a Prepare slice).
    int meshUploads = 0, textureUploads = 0;
    double uploadMs = 0.0;
    // Programs built when first needed, since the counters were last read.
    int compiles = 0;
    double compileMs = 0.0;
    // A CPU rasterizer starts on what is flushed while the rest of the frame is still being
    // set up: the opaque surfaces go in parts of about this many triangles.
    bool cpuRaster = false;
    // Triangles drawn since the last glFlush that DrawPass made in this frame.
    int unflushed = 0;
    static constexpr int kFlushTriangles = 4000;
    // Counts finished frames. It dates texture use, paces Sweep and holds back the shader builds
    // of BuildOne until one frame has been drawn.
    uint64_t frame = 0;
    // What BuildFrame made of the scene for this frame: passes, instance matrices, bones and the
    // look. The draw methods read it and do not change it.
    detail::FrameList list;
    std::vector<float> uiVertices;  // kept across frames
    // The main builds point into these two strings, so changing them after SetSources would leave
    // those pointers dangling.
    std::string mainVs, mainFs;     // the main shader's sources, as its builds are handed them
    std::string skyDefines;
    std::string prelude;  // every shader's first lines: version, precision, the curve

    ~Impl();
    std::string Init();
    // The programs' sources and defines.
    void SetSources();
    // The vertex arrays of the quads, the UI and the sky.
    void MakeVertexArrays();
    std::string Compile(Program& p);
    bool Ready(Program& p);
    // Builds the next program not built yet; false when there was none.
    bool BuildOne();
    Program* UseMain(const detail::Pass& pass, bool nearFade, bool skinned, bool textured);
    GpuMesh& Upload(const MeshPtr& m);
    // A new mesh's vertex array and buffers.
    void MakeMeshArrays(GpuMesh& g);
    // Vertices [from, to) of `m` in the GPU's layout, into `packed`.
    void PackVertices(const Mesh& m, size_t from, size_t to);
    // Uploads `m`, a big one a piece at a time until `end`; true once it is all there.
    bool UploadPiece(const MeshPtr& m, Clock::time_point end);
    // What the scene being prepared has to upload: what is not on the GPU already (shared
    // meshes and sprites often are).
    void ListUploads(Scene& scene);
    // A complete mesh's vertex array (0: none yet).
    GLuint AnyMeshArray() const;
    // What the scene being prepared will draw with, each combination once.
    void CollectWarmDraws(Scene& scene);
    // A draw of `m`'s kind for each build of the main shader and blending it may meet.
    void AddWarmMaterial(const Material& m, bool skinned, bool nearFades, bool fadeBehind,
                         bool plainToo);
    void AddWarm(const WarmDraw& w);
    // Draws `w` where no pixel lands, so the driver builds that state's shader variant now.
    void DrawUnseen(const WarmDraw& w);
    GLuint Texture(const Bitmap* img);
    void MakeAtlas();
    // Lets go of what is no longer drawn, noting it when anything went.
    void Sweep(FrameNotes& notes);
    // A pass that clears to the sky draws it first when anything fades far away: faded, a
    // surface blends into what is behind it.
    bool FadesBehind(const detail::Pass& pass) const {
        return pass.clear == Camera::Clear::Sky && list.look.farFadeEnd > 0.0f;
    }
    void DrawPass(const detail::Pass& pass);
    void DrawSky(const detail::Pass& pass);
    void DrawBatch(const detail::Pass& pass, const detail::MeshBatch& b, bool transparent);
    // The batch's material values (`farFade`: the scene's far fade takes it) and bones.
    void SetMaterial(Program& p, const detail::MeshBatch& b, bool transparent, bool farFade);
    // Blending and depth writes for a batch of `mat`.
    void SetBlend(const detail::Pass& pass, const Material& mat, bool transparent, bool farFade);
    // The mesh's vertex array with the batch's instance matrices.
    void BindInstances(const GpuMesh& g, const detail::MeshBatch& b);
    // One instanced draw of the batch, counted.
    void DrawInstances(const detail::MeshBatch& b);
    void DrawQuads(const detail::Pass& pass, const std::vector<detail::QuadVertex>& v, bool add);
    void DrawUi(const UiLayer& layer);
    void SetPassUniforms(Program& p, const detail::Pass& pass);
    // The haze, if `fog`, and the far fade, if `farFade` and the scene has one.
    void SetFog(Program& p, bool fog, bool farFade);
};

// Without a current context the GL calls would have nothing to act on, so the names are simply
// dropped.
GlRenderer::Impl::~Impl() {
    if (SDL_GL_GetCurrentContext() == nullptr) return;  // the context went first
    for (auto& kv : meshes) {
        glDeleteVertexArrays(1, &kv.second.vao);
        glDeleteBuffers(1, &kv.second.vbo);
        glDeleteBuffers(1, &kv.second.ibo);
    }
    for (auto& kv : textures) glDeleteTextures(1, &kv.second.tex);
    // Names still 0, as after an Init that stopped early, are ignored by the glDelete calls.
    GLuint bufs[] = {instanceVbo, quadVbo, uiVbo};
    glDeleteBuffers(3, bufs);
    GLuint vaos[] = {quadVao, uiVao, emptyVao};
    glDeleteVertexArrays(3, vaos);
    GLuint texs[] = {white, atlas};
    glDeleteTextures(2, texs);
    for (Program& p : mains)
        if (p.id) glDeleteProgram(p.id);
    for (Program* p : {&quad, &ui, &sky})
        if (p->id) glDeleteProgram(p->id);
}

// Builds both stages and links them. Returns an empty string and sets `p.id` on success; otherwise
// returns the driver's log with `p.id` at 0 and the shader objects deleted.
std::string GlRenderer::Impl::Compile(Program& p) {
    // The defines have to follow the prelude, because `#version` must come first in a shader.
    const std::string head = prelude + p.defines;
    auto stage = [&](GLenum type, const char* src, std::string& err) -> GLuint {
        const std::string text = head + src;
        const char* ptr = text.c_str();
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &ptr, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {0};
            // One byte less than the buffer and a zeroed array, so the log is terminated whatever
            // the driver writes.
            glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
            err = std::string("shader compile failed: ") + log;
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    std::string err;
    GLuint v = stage(GL_VERTEX_SHADER, p.vs, err);
    if (!v) return err;
    GLuint f = stage(GL_FRAGMENT_SHADER, p.fs, err);
    if (!f) {
        glDeleteShader(v);
        return err;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // An attached shader is merely marked for deletion and goes together with the program, so this
    // is right whether the link worked or not.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(p.id, sizeof(log) - 1, nullptr, log);
        glDeleteProgram(p.id);
        // Back to 0, so that nothing takes the deleted name for a built program.
        p.id = 0;
        return std::string("shader link failed: ") + log;
    }
    return "";
}

// Builds `p` on first need and tells whether it can be drawn with. Callers skip their draw on
// false, so a refused shader costs its own surfaces and not the frame.
bool GlRenderer::Impl::Ready(Program& p) {
    if (p.id != 0 || p.failed) return p.id != 0;
    const auto t = std::chrono::steady_clock::now();
    const std::string err = Compile(p);
    // Refused builds are counted and timed too, since the frame waited for them all the same.
    ++compiles;
    compileMs += MsSince(t);
    if (err.empty()) return true;
    p.failed = true;
    std::fprintf(stderr, "render: %s; what it draws is left out\n", err.c_str());
    return false;
}

// One program a call, so that Render can spread the builds over frames. The four builds without
// near fading come first, then quads and sky, then the near-fading ones.
bool GlRenderer::Impl::BuildOne() {
    for (Program* p : {&mains[0], &mains[1], &mains[2], &mains[3], &quad, &sky, &mains[4],
                       &mains[5], &mains[6], &mains[7]})
        if (p->id == 0 && !p->failed) {
            // The result does not matter here: a refused program is marked `failed`, so the next
            // call moves on to another one.
            Ready(*p);
            return true;
        }
    return false;
}

// Draws the quads' shapes with arithmetic, cell by cell along one row. The order of the branches
// on `c` is the order of the cells in the texture.
void GlRenderer::Impl::MakeAtlas() {
    // Four 64x64 cells: soft dot, star, sparkle, shadow disc (white with the shape in alpha).
    const int cell = 64, w = cell * detail::kAtlasCells;
    // Everything starts opaque white and just the alpha is written below. The colour is then white
    // outside the shapes too, so linear filtering brings no dark rim in.
    std::vector<uint8_t> px(static_cast<size_t>(w * cell * 4), 255);
    for (int c = 0; c < detail::kAtlasCells; ++c)
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x) {
                // Pixel centres mapped to -1..1 within the cell: x = 0 gives -0.984 and x = 63
                // gives 0.984, so every shape is symmetrical.
                const float fx = (static_cast<float>(x) + 0.5f) / cell * 2.0f - 1.0f;
                const float fy = (static_cast<float>(y) + 0.5f) / cell * 2.0f - 1.0f;
                const float r = std::sqrt(fx * fx + fy * fy);
                float a = 0.0f;
                if (c == 0) {
                    a = std::clamp(1.0f - r, 0.0f, 1.0f);
                    // The smoothstep curve, flat at both ends: at r = 0.25, `a` goes from 0.75 to
                    // 0.84, while 0.5 stays 0.5.
                    a = a * a * (3.0f - 2.0f * a);
                } else if (c == 1) {
                    // Five-pointed star: radius limit swings between inner and outer points.
                    const float ang = std::atan2(fx, -fy);
                    // Runs from 0 between two points to 1 at a point. At angle 0, 10.5 has the
                    // fraction 0.5, so k = 0; at 36 degrees the sum is 11, so k = 1. The angle
                    // divided by a fifth of a turn lies in -2.5..2.5, and adding 10.5 keeps fmod's
                    // argument positive.
                    const float k =
                        std::fabs(std::fmod(ang / (6.2831853f / 5.0f) + 10.5f, 1.0f) - 0.5f) * 2.0f;
                    // Squaring `k` hollows the sides: the limit is 0.42 between points, 0.95 at a
                    // point and about 0.55 halfway.
                    const float lim = 0.42f + 0.53f * k * k;
                    // The edge goes from full to nothing over 1/14 of the radius, a little over
                    // two pixels, which smooths it.
                    a = std::clamp((lim - r) * 14.0f, 0.0f, 1.0f);
                } else if (c == 2) {
                    // Two thin bars, each fading out at 1/9 of the radius from its axis. The
                    // larger of the two is taken, so the centre is not counted twice.
                    const float cross =
                        std::max(std::clamp(1.0f - std::fabs(fx) * 9.0f, 0.0f, 1.0f),
                                 std::clamp(1.0f - std::fabs(fy) * 9.0f, 0.0f, 1.0f));
                    // A bright middle that ends at r = 1 / 2.2, about 0.45.
                    const float core = std::clamp(1.0f - r * 2.2f, 0.0f, 1.0f);
                    a = std::clamp(cross * std::clamp(1.0f - r, 0.0f, 1.0f) + core, 0.0f, 1.0f);
                } else {
                    // Solid out to r = 0.55, then falling. The square softens the outside: at r =
                    // 0.75, 0.55 becomes 0.30.
                    a = std::clamp((1.0f - r) * 2.2f, 0.0f, 1.0f);
                    a = a * a;
                }
                // The cells lie side by side, so a row is `w` pixels long and cell `c` starts `c *
                // cell` pixels in; + 3 is the alpha byte.
                px[static_cast<size_t>((y * w + c * cell + x) * 4 + 3)] = ToByte(a);
            }
    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, cell, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Sets up everything that does not depend on a scene. Returns an empty string, or the reason the
// renderer cannot be used.
std::string GlRenderer::Impl::Init() {
    es = !epoxy_is_desktop_gl();
    // epoxy gives the version as ten times the major number plus the minor: 30 is 3.0 and 33 is
    // 3.3.
    if (epoxy_gl_version() < (es ? 30 : 33)) return "the GL context is older than ES 3.0 / 3.3";
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    // Names by which software rasterizers report themselves. A match makes DrawPass flush in
    // parts.
    for (const char* cpu : {"llvmpipe", "softpipe", "SwiftShader"})
        if (renderer.find(cpu) != std::string::npos) cpuRaster = true;
    // Has to come before the first Compile: until then the programs point to no source.
    SetSources();
    // Only the UI's now: the first screen is a canvas. The others follow one a frame or
    // when first drawn with; a driver that refuses shaders is still found out here.
    if (std::string err = Compile(ui); !err.empty()) return err;
    // One white pixel: multiplying by it leaves the vertex colour as it is, so an untextured UI
    // quad needs no program of its own.
    const uint8_t one[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    MakeAtlas();
    glGenBuffers(1, &instanceVbo);
    MakeVertexArrays();
    // Picks up an error from any of the set-up calls above, since GL keeps it until it is asked.
    if (glGetError() != GL_NO_ERROR) return "GL set-up reported an error";
    return "";
}

// Hands every program its source and defines without compiling anything.
void GlRenderer::Impl::SetSources() {
    // ES has no default float precision for fragment shaders, so it is stated there; desktop 3.3
    // does without.
    prelude = std::string(es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                             : "#version 330 core\n") +
              detail::CurveGlsl();
    // The order is the index that UseMain computes: 5 = 4 + 1 is near-fading and textured.
    // Reordering this list would give draws the wrong build.
    const char* builds[8] = {"",
                             "#define TEXTURED\n",
                             "#define SKINNED\n",
                             "#define SKINNED\n#define TEXTURED\n",
                             "#define NEAR_FADE\n",
                             "#define NEAR_FADE\n#define TEXTURED\n",
                             "#define NEAR_FADE\n#define SKINNED\n",
                             "#define NEAR_FADE\n#define SKINNED\n#define TEXTURED\n"};
    // Both stages get Shoulder: the vertex stage calls it in untextured builds, the pixel stage in
    // textured ones, where the texture has to be multiplied in first.
    mainVs = std::string(kShoulder) + kMainVS;
    mainFs = std::string(kShoulder) + kMainFS;
    for (int i = 0; i < 8; ++i) {
        mains[i].vs = mainVs.c_str();
        mains[i].fs = mainFs.c_str();
        mains[i].defines = builds[i];
    }
    for (auto [p, vs, fs] : {std::tuple{&quad, kQuadVS, kQuadFS}, std::tuple{&ui, kUiVS, kUiFS},
                             std::tuple{&sky, kSkyVS, kSkyFS}}) {
        p->vs = vs;
        p->fs = fs;
    }
    // The shader finds a vertex's cell from these two numbers and DrawSky takes its vertex count
    // from the same constants, so the two agree.
    skyDefines = "#define SKY_COLUMNS " + std::to_string(detail::kSkyColumns) +
                 "\n#define SKY_ROWS " + std::to_string(detail::kSkyRows) + "\n";
    sky.defines = skyDefines.c_str();
}

// glVertexAttribPointer records the buffer bound at that moment, so each buffer is bound before
// its attributes are described. The attribute numbers are the layout locations in the shaders.
void GlRenderer::Impl::MakeVertexArrays() {
    using QV = detail::QuadVertex;
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QV),
                          reinterpret_cast<void*>(offsetof(QV, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QV),
                          reinterpret_cast<void*>(offsetof(QV, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QV),
                          reinterpret_cast<void*>(offsetof(QV, color)));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // Position, texture coordinates and colour, in the order in which DrawUi writes its floats.
    const GLsizei us = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(4 * sizeof(float)));

    glGenVertexArrays(1, &emptyVao);
    // Leaves no array bound, so later buffer bindings cannot alter one by accident.
    glBindVertexArray(0);
}

// Creates the objects and describes the layout; the buffers are still without storage. The caller
// finds the vertex array and the vertex buffer bound on return.
void GlRenderer::Impl::MakeMeshArrays(GpuMesh& g) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    const GLsizei s = sizeof(GpuVertex);
    auto attr = [&](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t off) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, type, norm, s, reinterpret_cast<void*>(off));
    };
    attr(0, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, pos));
    attr(1, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, normal));
    // Normalized: bytes 0..255 reach the shader as 0..1.
    attr(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GpuVertex, color));
    attr(3, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, uv));
    attr(4, 1, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, glow));
    // Not normalized: the shader needs the index itself, which it turns back into an int.
    attr(5, 4, GL_UNSIGNED_BYTE, GL_FALSE, offsetof(GpuVertex, bones));
    attr(6, 4, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, weights));
    // The four columns of the instance matrix, advancing once per instance. Where they are read
    // from is left to BindInstances, because it differs for each batch.
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(7 + i);
        glVertexAttribDivisor(7 + i, 1);
    }
    // The index buffer binding is part of the vertex array, so this has to happen while `g.vao` is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
}

// Needs `to` to be no larger than the number of positions. The other arrays may be shorter or
// empty; what they lack gets a default.
void GlRenderer::Impl::PackVertices(const Mesh& m, size_t from, size_t to) {
    std::vector<GpuVertex>& verts = packed;
    verts.resize(to - from);
    for (size_t i = from; i < to; ++i) {
        GpuVertex& v = verts[i - from];
        std::memcpy(v.pos, &m.positions[i], sizeof(v.pos));
        // Up when the mesh has no normal here, so the light calculation still has a direction.
        const Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3(0, 1, 0);
        std::memcpy(v.normal, &n, sizeof(v.normal));
        const glm::vec4 c = i < m.colors.size() ? m.colors[i] : glm::vec4(1.0f);
        for (int k = 0; k < 4; ++k) v.color[k] = ToByte(c[k]);
        const Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2(0.0f);
        v.uv[0] = uv.x;
        v.uv[1] = uv.y;
        v.glow = i < m.glow.size() ? m.glow[i] : 0.0f;
        const glm::u8vec4 b = i < m.boneIndices.size() ? m.boneIndices[i] : glm::u8vec4(0);
        // The full weight on bone 0. With all weights 0 the skinned shader would sum to a zero
        // matrix and the vertex would collapse.
        const glm::vec4 w = i < m.boneWeights.size() ? m.boneWeights[i] : glm::vec4(1, 0, 0, 0);
        for (int k = 0; k < 4; ++k) {
            // The shader uses this as an array index, so one past the limit is lowered to the last
            // bone.
            v.bones[k] = std::min<uint8_t>(b[k], SkinnedMeshRenderer::kMaxBones - 1);
            v.weights[k] = w[k];
        }
    }
}

// Makes sure that all of `m` is on the GPU in its present version, whatever it costs now; it is
// what a draw calls. A mesh that UploadPiece has half sent is sent again whole.
GpuMesh& GlRenderer::Impl::Upload(const MeshPtr& m) {
    GpuMesh& g = meshes[m->id()];
    if (g.vao != 0 && !g.partial && g.version == m->version()) return g;
    const auto t = std::chrono::steady_clock::now();
    if (g.vao == 0) MakeMeshArrays(g);
    PackVertices(*m, 0, m->positions.size());
    // Bound before the index data goes out, as that lands in the index buffer of the current
    // vertex array.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Gives the buffer new storage, so a mesh that has grown or shrunk needs nothing special.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(GpuVertex)),
                 packed.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * 4),
                 m->indices.data(), GL_STATIC_DRAW);
    g.version = m->version();
    g.partial = false;
    g.indexCount = m->indices.size();
    g.owner = m;
    ++meshUploads;
    uploadMs += MsSince(t);
    return g;
}

bool GlRenderer::Impl::UploadPiece(const MeshPtr& m, Clock::time_point end) {
    const size_t vertices = m->positions.size(), indices = m->indices.size();
    // Small meshes go in one call and do not look at `end`.
    if (vertices <= kPieceVertices && indices <= kPieceIndices) {
        Upload(m);
        return true;
    }
    GpuMesh& g = meshes[m->id()];
    if (g.vao != 0 && !g.partial && g.version == m->version()) {
        if (piece.id == m->id()) piece = {};  // a draw needed it first and sent it whole
        return true;
    }
    const auto t = Clock::now();
    if (g.vao == 0) MakeMeshArrays(g);
    // MakeMeshArrays did not necessarily run just now, so both are bound for the writes below.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Another mesh or a changed version starts from the beginning; what was sent of the old
    // version is dropped.
    if (piece.id != m->id() || piece.version != m->version()) {
        // Room for all of it now, filled a piece at a time; drawn only once complete.
        piece = {m->id(), m->version(), 0};
        g.partial = true;
        g.owner = m;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices * sizeof(GpuVertex)),
                     nullptr, GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices * 4), nullptr,
                     GL_STATIC_DRAW);
    }
    // The test comes after the step, so each call moves on by at least one piece even when the
    // time is already up.
    do {
        if (piece.done < vertices) {
            // With 20000 vertices and 90000 indices, `done` goes 8192, 16384, 20000, then 85536
            // and 110000: three vertex steps and two index steps.
            const size_t to = std::min(vertices, piece.done + kPieceVertices);
            PackVertices(*m, piece.done, to);
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(piece.done * sizeof(GpuVertex)),
                            static_cast<GLsizeiptr>(packed.size() * sizeof(GpuVertex)),
                            packed.data());
            piece.done = to;
        } else {
            // Past the vertices, `done` goes on counting in indices, so the vertex count is taken
            // off to get the position.
            const size_t at = piece.done - vertices;
            const size_t n = std::min(indices - at, kPieceIndices);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(at * 4),
                            static_cast<GLsizeiptr>(n * 4), m->indices.data() + at);
            piece.done += n;
        }
    } while (piece.done < vertices + indices && Clock::now() < end);
    uploadMs += MsSince(t);
    // The entry stays `partial`, so a draw in the meantime does not take it for complete.
    if (piece.done < vertices + indices) return false;
    piece = {};
    // The version is entered last, with every byte in place; from here on Upload returns this
    // entry as it is.
    g.version = m->version();
    g.partial = false;
    g.indexCount = indices;
    ++meshUploads;
    return true;
}

// Returns the texture for `img`, uploading it when it is new or changed, and `white` when it
// cannot be uploaded. A hit binds nothing, so the caller binds the name it gets.
GLuint GlRenderer::Impl::Texture(const Bitmap* img) {
    if (!Uploadable(img)) return white;
    const bool coverage = !img->coverage.empty();
    GpuTexture& t = textures[img];
    // Set on hits too; Sweep goes by it.
    t.lastUsed = frame;
    // The `uid` tells a new bitmap from an old one that lay at the same address, even when their
    // versions are equal.
    if (t.tex != 0 && t.version == img->version && t.uid == img->uid) return t.tex;
    const auto start = std::chrono::steady_clock::now();
    if (t.tex == 0) glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    // Rows are packed tightly. By default GL takes rows to start at multiples of 4 bytes, so a
    // coverage image 5 pixels wide would be read askew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (coverage)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img->width, img->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     img->coverage.data());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, img->rgba.data());
    const GLint f = img->linearFilter ? GL_LINEAR : GL_NEAREST;
    // No mipmaps are made, so the filter must be a plain one; a mipmapped filter would make the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.version = img->version;
    t.uid = img->uid;
    t.sampling = TextureSampling(img);
    ++textureUploads;
    uploadMs += MsSince(start);
    return t.tex;
}

// Fills the two lists with what is missing or out of date. Something shared may be listed more
// than once; the later entries find it done and cost next to nothing.
void GlRenderer::Impl::ListUploads(Scene& scene) {
    toUpload.clear();
    toTexture.clear();
    auto mesh = [this](const MeshPtr& m) {
        auto it = meshes.find(m->id());
        // A half-sent mesh is listed as well, so that its upload is finished.
        if (it == meshes.end() || it->second.partial || it->second.version != m->version())
            toUpload.push_back(m);
    };
    auto texture = [this](const ImagePtr& img) {
        auto it = textures.find(img.get());
        if (it == textures.end() || it->second.version != img->version ||
            it->second.uid != img->uid)
            toTexture.push_back(img);
    };
    for (Component* c : scene.allComponents()) {
        if (auto* r = dynamic_cast<RenderComponent*>(c)) {
            // Follows the chain of far variants until a null one, so a switch to a simpler mesh
            // later needs no upload in mid-frame. A renderer without a mesh lists none.
            for (const MeshPtr* m = &r->mesh; *m; m = &(*m)->farVariant) mesh(*m);
            for (const MaterialPtr& m : r->materials)
                if (m && m->texture) texture(m->texture);
        } else if (auto* img = dynamic_cast<Image*>(c); img && img->sprite) {
            texture(img->sprite);
        }
    }
}

GLuint GlRenderer::Impl::AnyMeshArray() const {
    // DrawUnseen draws three indices from this array, so it must be complete and hold at least one
    // triangle.
    for (const auto& kv : meshes)
        if (kv.second.vao != 0 && !kv.second.partial && kv.second.indexCount >= 3)
            return kv.second.vao;
    return 0;
}

// Works out, without building a frame, the states that the draw methods would set for this scene.
// It has to follow DrawBatch, SetBlend, DrawQuads and DrawUi: a state changed there and not here
// is warmed for nothing, and the real one is built at its first draw.
void GlRenderer::Impl::CollectWarmDraws(Scene& scene) {
    using K = WarmDraw::Kind;
    using B = WarmDraw::Blend;
    toWarm.clear();
    const RenderSettings* rs = scene.findSystem<RenderSettings>();
    const bool nearFades = rs != nullptr && rs->nearFadeEnd > 0.0f;
    const bool farFades = rs != nullptr && rs->farFadeEnd > 0.0f;
    // The kind of camera matters because FadesBehind holds just for passes that clear to the sky,
    // and blending of far-fading surfaces depends on it.
    bool skyCamera = false, otherCamera = false, shadows = false;
    for (Component* c : scene.allComponents())
        if (auto* cam = dynamic_cast<Camera*>(c))
            (cam->clear == Camera::Clear::Sky ? skyCamera : otherCamera) = true;
    const Material fallback;
    for (Component* c : scene.allComponents()) {
        if (auto* r = dynamic_cast<RenderComponent*>(c)) {
            // A single shadow is enough, since shadows share one draw state.
            shadows = shadows || r->shadowRadius > 0.0f;
            const bool skinned = dynamic_cast<SkinnedMeshRenderer*>(c) != nullptr;
            if (r->materials.empty()) AddWarmMaterial(fallback, skinned, nearFades, false, true);
            for (const MaterialPtr& m : r->materials) {
                // An empty slot in the list is warmed as a default material.
                const Material& mat = m ? *m : fallback;
                const bool fades = farFades && mat.farFade;
                // A far-fading material seen by a sky camera alone is needed blended only. With a
                // second camera that clears otherwise it is needed both ways, and without a far
                // fade just unblended.
                AddWarmMaterial(mat, skinned, nearFades, fades && skyCamera,
                                !fades || !skyCamera || otherCamera);
            }
        } else if (auto* p = dynamic_cast<ParticleSystem*>(c)) {
            AddWarm({K::Quads, 0, p->additive ? B::AddOne : B::Alpha, false, false, 0, 0});
        }
    }
    // The same key as alpha particles, so AddWarm keeps one of the two.
    if (shadows) AddWarm({K::Quads, 0, B::Alpha, false, false, 0, 0});
    if (skyCamera) AddWarm({K::Sky, 0, B::None, false, false, 0, 0});
    // Images and text: every kind of texture on the GPU, the scene's own among them.
    AddWarm({K::Ui, 0, B::Alpha, true, false, white, 0});
    // Two textures with equal sampling have equal keys and give one draw. Depth writes are on
    // because DrawPass turns them on again before the UI.
    for (const auto& kv : textures)
        AddWarm({K::Ui, 0, B::Alpha, true, false, kv.second.tex, kv.second.sampling});
    std::reverse(toWarm.begin(), toWarm.end());  // taken from the back: in the order found
}

void GlRenderer::Impl::AddWarmMaterial(const Material& m, bool skinned, bool nearFades,
                                       bool fadeBehind, bool plainToo) {
    using B = WarmDraw::Blend;
    // Uploads the texture if it is not there yet, so the draw can be made with the real one.
    const GLuint tex = Texture(m.texture.get());
    const uint8_t sampling = tex == white ? 0 : TextureSampling(m.texture.get());
    // DrawBatch turns culling off just for surfaces that are both two-sided and unlit; lit
    // two-sided ones are culled in two draws.
    const bool cull = !(m.doubleSided && m.unlit);
    // One round for the plain builds and, where the scene fades near surfaces, one for the
    // near-fading builds.
    for (int near = 0; near <= (nearFades ? 1 : 0); ++near) {
        // The same index as in UseMain: near-fading, skinned and textured is 4 + 2 + 1 = 7.
        const auto build = static_cast<uint8_t>(near * 4 + (skinned ? 2 : 0) + (tex != white));
        WarmDraw w{WarmDraw::Kind::Main, build, B::None, true, cull, tex, sampling};
        // Transparent surfaces are blended in every pass, with or without a fade behind, so one
        // state covers them.
        if (m.transparent) {
            w.blend = m.additive ? B::Add : B::Alpha;
            w.depthWrite = false;
            AddWarm(w);
            continue;
        }
        if (plainToo) AddWarm(w);
        // A fading opaque surface is blended but keeps its depth writes, as in SetBlend.
        w.blend = B::Alpha;
        if (fadeBehind) AddWarm(w);
    }
}

// The insert reports whether the key is new; a known combination is not listed again.
void GlRenderer::Impl::AddWarm(const WarmDraw& w) {
    if (warmed.insert(w.Key()).second) toWarm.push_back(w);
}

namespace {
// The same functions as in SetBlend and DrawQuads. They must stay equal, or the driver would
// prepare a variant that the real draws do not use.
void SetWarmBlend(WarmDraw::Blend blend) {
    if (blend == WarmDraw::Blend::None) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (blend == WarmDraw::Blend::Add)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else if (blend == WarmDraw::Blend::AddOne)
        glBlendFunc(GL_ONE, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
}  // namespace

void GlRenderer::Impl::DrawUnseen(const WarmDraw& w) {
    using K = WarmDraw::Kind;
    Program& p = w.kind == K::Main    ? mains[w.build]
                 : w.kind == K::Quads ? quad
                 : w.kind == K::Ui    ? ui
                                      : sky;
    // A refused program, or a main build with no mesh on the GPU to draw from, is passed over.
    if (!Ready(p) || (w.kind == K::Main && warmVao == 0)) return;
    glUseProgram(p.id);
    // The program was bound past UseMain, so its memory of the current one no longer holds.
    current = nullptr;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, w.kind == K::Quads ? atlas : w.tex ? w.tex : white);
    // An empty scissor: the driver still builds the variant, but no pixel is touched.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    // The UI is drawn without a depth test, everything else with one.
    if (w.kind == K::Ui)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(w.depthWrite ? GL_TRUE : GL_FALSE);
    if (w.cull)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    SetWarmBlend(w.blend);
    // A zero triangle; each buffer is given new contents before its next real draw.
    const float zeros[3 * 12] = {};
    if (w.kind == K::Main) {
        const glm::mat4 identity(1.0f);
        glBindVertexArray(warmVao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // Overwrites the frame's matrices with a single identity. Render fills this buffer again
        // before it draws.
        glBufferData(GL_ARRAY_BUFFER, sizeof(identity), &identity[0][0], GL_STREAM_DRAW);
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(7 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<void*>(i * sizeof(glm::vec4)));
        // The first triangle of whatever mesh the array belongs to; its shape does not matter, as
        // no pixel can be written.
        glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
    } else if (w.kind == K::Sky) {
        glBindVertexArray(emptyVao);
        // The sky shader needs no buffer, so three vertex numbers are enough.
        glDrawArrays(GL_TRIANGLES, 0, 3);
    } else {
        glBindVertexArray(w.kind == K::Quads ? quadVao : uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, w.kind == K::Quads ? quadVbo : uiVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(zeros), zeros, GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // Switched back because glClear obeys both the scissor and the depth mask, and a later clear
    // would otherwise be cut short.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// Frees meshes whose owner is gone and textures out of use. Render calls it after its draws, so
// nothing in the finished frame still needs them.
void GlRenderer::Impl::Sweep(FrameNotes& notes) {
    const auto t = std::chrono::steady_clock::now();
    const size_t before = meshes.size() + textures.size();
    for (auto it = meshes.begin(); it != meshes.end();) {
        // The table held no ownership, so an expired pointer means that nobody can ask for this
        // mesh again.
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            // erase returns the next entry, so the loop steps forward itself just when it erases
            // nothing.
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    // Textures are drawn by plain pointer: one unused for a while goes (and comes back if
    // its bitmap is drawn again).
    for (auto it = textures.begin(); it != textures.end();) {
        // Checked every 120 frames, so the real wait is somewhat longer: a texture last used in
        // frame 100 stays at 600 and 720 finds it 620 frames old.
        if (frame - it->second.lastUsed > 600) {
            glDeleteTextures(1, &it->second.tex);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    if (const size_t gone = before - meshes.size() - textures.size(); gone > 0)
        notes.Add(MsSince(t), "GL deletion of %zu meshes and textures", gone);
}

// Gives a program the values shared by a whole pass. It binds the program first, since glUniform
// acts on the one in use.
void GlRenderer::Impl::SetPassUniforms(Program& p, const detail::Pass& pass) {
    const detail::SceneLook& look = list.look;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.loc("uViewProj"), 1, GL_FALSE, &pass.viewProj[0][0]);
    glUniform3fv(p.loc("uCamPos"), 1, &pass.camPos[0]);
    glUniform3fv(p.loc("uCamFwd"), 1, &pass.camForward[0]);
    glUniform2f(p.loc("uBend"), look.curvature, look.trimming);
    glUniform3fv(p.loc("uFogColor"), 1, &look.fogColor[0]);
    // A start value with the far fade allowed. The quads keep it, while SetMaterial sets it anew
    // for each mesh batch.
    SetFog(p, look.fog, true);
    glUniform2f(p.loc("uNear"), look.nearFadeStart, look.nearFadeEnd);
    glUniform1i(p.loc("uTex"), 0);
}

void GlRenderer::Impl::SetFog(Program& p, bool fog, bool farFade) {
    // A range that starts beyond every distance turns its fade off without a branch.
    const detail::SceneLook& look = list.look;
    // smoothstep(1e30, 2e30, distance) is 0 for any distance in a scene. The end is twice the
    // start because smoothstep is undefined when its edges are equal, and both still fit a float.
    constexpr float kNever = 1e30f;
    const bool far = farFade && look.farFadeEnd > 0.0f;
    glUniform4f(p.loc("uFogs"), fog ? look.fogStart : kNever, fog ? look.fogEnd : 2.0f * kNever,
                far ? look.farFadeStart : kNever, far ? look.farFadeEnd : 2.0f * kNever);
}

// Binds the main build for a draw and returns it, or null when the driver refused it. The pass
// values are sent the first time a build is used in a pass; after that, changing builds is just a
// glUseProgram.
Program* GlRenderer::Impl::UseMain(const detail::Pass& pass, bool nearFade, bool skinned,
                                   bool textured) {
    Program& p = mains[(nearFade ? 4 : 0) + (skinned ? 2 : 0) + (textured ? 1 : 0)];
    if (!Ready(p)) return nullptr;
    // DrawPass raises the stamp before any batch, so a program fresh from the compiler, with stamp
    // 0, gets its values too.
    if (p.passStamp != passStamp) {
        const detail::SceneLook& look = list.look;
        SetPassUniforms(p, pass);
        glUniform3fv(p.loc("uLightDir"), 1, &look.lightDir[0]);
        glUniform3fv(p.loc("uLightColor"), 1, &look.lightColor[0]);
        glUniform3fv(p.loc("uAmbSky"), 1, &look.ambientSky[0]);
        glUniform3fv(p.loc("uAmbGround"), 1, &look.ambientGround[0]);
        // Must agree with SetBlend, which asks the same question: the shader then puts the fade
        // into alpha, and that shows only when blending is on.
        glUniform1f(p.loc("uFadeBehind"), FadesBehind(pass) ? 1.0f : 0.0f);
        p.passStamp = passStamp;
    } else if (current != &p) {
        glUseProgram(p.id);
    }
    current = &p;
    return &p;
}

// Uploads come first because they bind arrays and textures of their own; the state for the draw is
// set after them. A refused build leaves the batch out.
void GlRenderer::Impl::DrawBatch(const detail::Pass& pass, const detail::MeshBatch& b,
                                 bool transparent) {
    const Material& mat = *b.material;
    GpuMesh& g = Upload(*b.handle);
    const GLuint tex = Texture(mat.texture.get());
    Program* used = UseMain(pass, b.nearFade, b.skinned, tex != white);
    if (used == nullptr) return;
    Program& p = *used;
    const bool farFade = mat.farFade && list.look.farFadeEnd > 0.0f;
    SetMaterial(p, b, transparent, farFade);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Switched on every time, since a two-sided batch before this one may have left it off.
    glEnable(GL_CULL_FACE);
    SetBlend(pass, mat, transparent, farFade);
    BindInstances(g, b);
    // Without lighting the normals do not count, so one draw with culling off shows both sides.
    if (mat.doubleSided && mat.unlit) {
        glDisable(GL_CULL_FACE);
        DrawInstances(b);
        return;
    }
    if (mat.doubleSided) {
        // Lighting is worked out per vertex, before the side shown is known: the back faces
        // go first, by themselves, with the normals turned round.
        glCullFace(GL_FRONT);
        glUniform1f(p.loc("uFlip"), -1.0f);
        DrawInstances(b);
        // Back to culling rear faces, for the draw below and for the batches that follow.
        glCullFace(GL_BACK);
    }
    // Uniforms stay with the program, so this has to be undone after an earlier draw with -1.
    glUniform1f(p.loc("uFlip"), 1.0f);
    DrawInstances(b);
}

void GlRenderer::Impl::SetMaterial(Program& p, const detail::MeshBatch& b, bool transparent,
                                   bool farFade) {
    const Material& mat = *b.material;
    glUniform4fv(p.loc("uColor"), 1, &mat.color[0]);
    glUniform3fv(p.loc("uEmissive"), 1, &mat.emissive[0]);
    glUniform1f(p.loc("uGlow"), mat.glow);
    glUniform1f(p.loc("uUnlit"), mat.unlit ? 1.0f : 0.0f);
    glUniform1f(p.loc("uCurved"), mat.curved ? 1.0f : 0.0f);
    glUniform1f(p.loc("uAdditive"), mat.additive ? 1.0f : 0.0f);
    // Haze needs both the scene and the material to allow it; `farFade` was combined the same way
    // by the caller.
    SetFog(p, list.look.fog && mat.fog, farFade);
    glUniform1f(p.loc("uTransparent"), transparent ? 1.0f : 0.0f);
    // The batch's bones lie together in the frame's list from `firstBone` on and go out in one
    // call. For an array, GL takes the name of its first element.
    if (b.skinned && b.boneCount > 0)
        glUniformMatrix4fv(p.loc("uBones[0]"), static_cast<GLsizei>(b.boneCount), GL_FALSE,
                           &list.bones[b.firstBone][0][0]);
}

// Three cases: transparent surfaces blend without writing depth, opaque ones that fade into the
// sky blend and write depth, and the rest do not blend.
void GlRenderer::Impl::SetBlend(const detail::Pass& pass, const Material& mat, bool transparent,
                                bool farFade) {
    if (transparent) {
        glEnable(GL_BLEND);
        if (mat.additive)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces must not hide those drawn after them; the depth test still hides
        // them behind opaque ones.
        glDepthMask(GL_FALSE);
    } else if (farFade && FadesBehind(pass)) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Such a surface is still solid for most of its range, so it has to cover what lies behind
        // it as other opaque ones do.
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

// ES 3.0 has no draw call with a first instance, so the offset goes into the attribute pointers.
// For instance 3, column 2 starts at 3 * 64 + 2 * 16 = 224 bytes. The pointers are kept in the
// mesh's own array, so they are set again for each batch.
void GlRenderer::Impl::BindInstances(const GpuMesh& g, const detail::MeshBatch& b) {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(
            7 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
            reinterpret_cast<void*>(b.firstInstance * sizeof(glm::mat4) + i * sizeof(glm::vec4)));
}

void GlRenderer::Impl::DrawInstances(const detail::MeshBatch& b) {
    // The third of these values is a byte offset into the index buffer, hence the 4 bytes per
    // index.
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.range.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(static_cast<size_t>(b.range.firstIndex) * 4),
                            static_cast<GLsizei>(b.instanceCount));
    // A range of 300 indices drawn for 5 instances counts 500 triangles.
    const int n = static_cast<int>(b.range.indexCount / 3 * b.instanceCount);
    ++drawCalls;
    triangles += n;
    unflushed += n;
}

void GlRenderer::Impl::DrawQuads(const detail::Pass& pass, const std::vector<detail::QuadVertex>& v,
                                 bool add) {
    // Leaves before touching any state when there is nothing to draw or the program was refused.
    if (v.empty() || !Ready(quad)) return;
    // Sends the pass values on every call: the quad program does not take part in the pass stamps.
    // It also leaves `current` as it was, so DrawPass clears that itself.
    SetPassUniforms(quad, pass);
    glUniform1f(quad.loc("uAdditive"), add ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glEnable(GL_BLEND);
    if (add)
        glBlendFunc(GL_ONE, GL_ONE);
    else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Quads overlap freely, so they are tested against depth but do not write it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    // Fresh storage for each call: shadows and both kinds of particles use this one buffer in turn
    // within a pass.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(detail::QuadVertex)),
                 v.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++drawCalls;
    triangles += static_cast<int>(v.size() / 3);
}

// Draws one layer in the order of its quads. The caller sets the viewport, the blending, culling
// off and the depth test off.
void GlRenderer::Impl::DrawUi(const UiLayer& layer) {
    const std::vector<UiQuad>& quads = layer.drawn();
    if (quads.empty() || !Ready(ui)) return;
    std::vector<float>& v = uiVertices;
    v.clear();
    for (const UiQuad& q : quads) {
        const float c[4] = {q.color.r, q.color.g, q.color.b, q.color.a};
        auto put = [&](float x, float y, float u, float t) {
            // Eight floats, in the order that MakeVertexArrays describes.
            v.insert(v.end(), {x, y, u, t, c[0], c[1], c[2], c[3]});
        };
        // The y0 edge takes v1 and the y1 edge v0: screen y grows upward, while an image's first
        // row is at v = 0.
        put(q.x0, q.y0, q.u0, q.v1);
        put(q.x1, q.y0, q.u1, q.v1);
        put(q.x1, q.y1, q.u1, q.v0);
        put(q.x0, q.y0, q.u0, q.v1);
        put(q.x1, q.y1, q.u1, q.v0);
        put(q.x0, q.y1, q.u0, q.v0);
    }
    glUseProgram(ui.id);
    glUniform2f(ui.loc("uScreen"), static_cast<float>(list.width), static_cast<float>(list.height));
    glUniform1i(ui.loc("uTex"), 0);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    size_t start = 0;
    // Joins neighbouring quads with the same image into one draw. Images A A B A give three draws,
    // not two, because moving the last A forward could change what covers what. `i` runs one past
    // the end to send the last run.
    for (size_t i = 1; i <= quads.size(); ++i) {
        if (i < quads.size() && quads[i].image == quads[start].image) continue;
        const Bitmap* img = quads[start].image.get();
        // A quad without an image gets the white texture, so it shows its plain colour.
        glBindTexture(GL_TEXTURE_2D, Texture(img));
        glUniform1f(ui.loc("uCoverage"), img && !img->coverage.empty() ? 1.0f : 0.0f);
        // Each quad is six vertices, so a run starting at quad 2 begins at vertex 12.
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start * 6),
                     static_cast<GLsizei>((i - start) * 6));
        ++drawCalls;
        triangles += static_cast<int>((i - start) * 2);
        start = i;
    }
}

// The shader puts the grid at depth 1, which equals the cleared depth; it therefore needs the
// GL_LEQUAL test that DrawPass sets, and shows just where nothing nearer was drawn.
void GlRenderer::Impl::DrawSky(const detail::Pass& pass) {
    // At the far plane, under everything.
    if (!Ready(sky)) return;
    const detail::SceneLook& look = list.look;
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(sky.id);
    current = nullptr;
    // The shader turns screen corners back into view rays with this.
    const glm::mat4 inv = glm::inverse(pass.viewProj);
    glUniformMatrix4fv(sky.loc("uInvViewProj"), 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(sky.loc("uCamPos"), 1, &pass.camPos[0]);
    glUniform3fv(sky.loc("uSkyTop"), 1, &look.skyTop[0]);
    glUniform3fv(sky.loc("uSkyHorizon"), 1, &look.skyHorizon[0]);
    glBindVertexArray(emptyVao);
    // Six vertices a cell, the number by which the shader divides gl_VertexID.
    glDrawArrays(GL_TRIANGLES, 0, 6 * detail::kSkyColumns * detail::kSkyRows);
    ++drawCalls;
    triangles += 2 * detail::kSkyColumns * detail::kSkyRows;
}

// Draws one camera's view: clear, opaque surfaces, shadows, transparent surfaces, particles, then
// its UI. The sky goes either first or right after the opaque surfaces. Blended things need what
// lies behind them to be there already, so this order matters.
void GlRenderer::Impl::DrawPass(const detail::Pass& pass) {
    glViewport(pass.x, pass.y, pass.w, pass.h);
    glScissor(pass.x, pass.y, pass.w, pass.h);
    // glClear ignores the viewport, so without the scissor a camera covering part of the screen
    // would wipe all of it.
    glEnable(GL_SCISSOR_TEST);
    // glClear leaves depth alone while depth writes are off, and the last pass may have ended that
    // way.
    glDepthMask(GL_TRUE);
    const detail::SceneLook& look = list.look;
    switch (pass.clear) {
        case Camera::Clear::Sky:
            // Under the sky lies the horizon colour, which is what remains to be seen if the sky
            // program was refused.
            glClearColor(look.skyHorizon.r, look.skyHorizon.g, look.skyHorizon.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case Camera::Clear::Color:
            glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b,
                         pass.clearColor.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case Camera::Clear::DepthOnly:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case Camera::Clear::Nothing:
            break;
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The scene's view is mirrored (left-handed), so outward faces wind clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    // Makes the values held by every main build count as old, as this pass has its own camera.
    ++passStamp;
    current = nullptr;
    if (FadesBehind(pass)) DrawSky(pass);
    for (const auto& b : pass.opaque) {
        DrawBatch(pass, b, false);
        if (cpuRaster && unflushed >= kFlushTriangles) {
            glFlush();
            unflushed = 0;
        }
    }
    // Else after the opaque surfaces: only the pixels they left get shaded.
    if (pass.clear == Camera::Clear::Sky && !FadesBehind(pass)) DrawSky(pass);
    // After the opaque surfaces they fall on, and before transparent ones, so that those blend
    // over them.
    DrawQuads(pass, pass.shadows, false);
    current = nullptr;  // the quads took another program
    for (const auto& b : pass.transparent) DrawBatch(pass, b, true);
    DrawQuads(pass, pass.particlesAlpha, false);
    DrawQuads(pass, pass.particlesAdd, true);
    glDepthMask(GL_TRUE);

    if (!pass.ui.empty()) {
        // UI positions are in pixels of the whole frame, not of this camera's part of it.
        glViewport(0, 0, list.width, list.height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const UiLayer* l : pass.ui) DrawUi(*l);
    }
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

// Needs a current GL context on the calling thread. Returns null and fills `error`, if given, when
// there is none or when Init fails; what Init had made by then goes with the renderer.
std::unique_ptr<GlRenderer> GlRenderer::Create(std::string* error) {
    if (SDL_GL_GetCurrentContext() == nullptr) {
        if (error) *error = "no current GL context";
        return nullptr;
    }
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    const std::string err = r->impl_->Init();
    if (!err.empty()) {
        if (error) *error = err;
        return nullptr;
    }
    return r;
}

// Version with the renderer in brackets. glGetString may return null, for instance without a
// context, which shows as a question mark.
std::string GlRenderer::contextDescription() const {
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(v ? v : "?") + " (" + (r ? r : "?") + ")";
}

// Builds the frame list, sends the instance matrices once, draws the passes and then the overlay.
// Swapping buffers is left to the caller. A size of zero or less draws nothing and leaves the last
// frame's size in place.
void GlRenderer::Render(Scene& scene, int width, int height) {
    Impl& d = *impl_;
    if (width <= 0 || height <= 0) return;
    FrameNotes& notes = scene.runtime().notes;
    auto t = std::chrono::steady_clock::now();
    // The first frame is on screen: one shader more a frame.
    if (d.frame > 0 && d.BuildOne()) notes.Add(MsSince(t), "shader build");
    // Reset after BuildOne, so that the note below counts just the shaders that a draw had to wait
    // for.
    d.compiles = 0;
    d.compileMs = 0.0;
    t = std::chrono::steady_clock::now();
    detail::BuildFrame(scene, width, height, ui_, d.list);
    if (const double ms = MsSince(t); ms >= 1.0) notes.Add(ms, "frame list and UI layers");
    // Uploads made by Prepare were noted there and are not counted again.
    d.meshUploads = d.textureUploads = 0;
    d.uploadMs = 0.0;
    d.drawCalls = 0;
    d.unflushed = 0;
    d.triangles = 0;
    d.lastW = width;
    d.lastH = height;

    const auto& inst = d.list.instances;
    // Has to come before the passes: every batch reads its matrices from here by offset. At least
    // one matrix of room is asked for, so the buffer has storage even in an empty frame.
    glBindBuffer(GL_ARRAY_BUFFER, d.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(std::max<size_t>(1, inst.size()) * sizeof(glm::mat4)),
                 inst.empty() ? nullptr : inst.data(), GL_STREAM_DRAW);

    // Without a pass nothing else would clear, and the old contents of the back buffer would show.
    if (d.list.passes.empty()) {
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const auto& pass : d.list.passes) d.DrawPass(pass);
    // Over all cameras, so it comes after the last pass.
    if (!d.list.overlay.empty()) {
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const UiLayer* l : d.list.overlay) d.DrawUi(*l);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    if (d.meshUploads + d.textureUploads > 0)
        notes.Add(d.uploadMs, "GPU upload in draw: %d meshes, %d textures", d.meshUploads,
                  d.textureUploads);
    if (d.compiles > 0) notes.Add(d.compileMs, "%d shaders built to draw", d.compiles);

    // The list's own counts first, then the two that are known only after drawing.
    stats_ = d.list.stats;
    stats_.drawCalls = d.drawCalls;
    stats_.triangles = d.triangles;
    ++frames_;
    if (++d.frame % 120 == 0) d.Sweep(notes);
}

// Gives the last frame as RGBA rows from the top down. It reads the framebuffer bound for reading,
// so it belongs after Render and before anything draws over it. Returns false when no frame has
// been drawn or GL reports an error, including one left by earlier calls.
bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    Impl& d = *impl_;
    if (d.lastW <= 0 || d.lastH <= 0) return false;
    width = d.lastW;
    height = d.lastH;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // GL hands the bottom row over first: with a height of 3, row 0 of the result is row 2 of
    // `raw`.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * row],
                    &raw[static_cast<size_t>(height - 1 - y) * row], row);
    // Clear colours and blending leave alpha values of their own in the frame; the picture is
    // meant to be solid.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

// Gets a scene ready in slices of about `budgetMs`; call it again until it returns true. First
// every missing mesh and texture goes up, then each new draw state is drawn unseen. A single step
// is not interrupted, so a slice can run over.
bool GlRenderer::Prepare(Scene& scene, double budgetMs) {
    Impl& d = *impl_;
    // Another scene starts over with new lists; going on with the same one takes up where the last
    // call stopped.
    if (d.preparing != &scene) {
        d.preparing = &scene;
        d.ListUploads(scene);
        d.toWarm.clear();
        d.warmListed = false;
    }
    const auto start = Clock::now();
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double, std::milli>(budgetMs));
    d.meshUploads = d.textureUploads = 0;
    bool worked = false;
    while (!d.toUpload.empty() || !d.toTexture.empty()) {
        if (!d.toUpload.empty()) {
            // A mesh stays at the back of the list until all of its pieces are there, so the next
            // slice goes on with it.
            if (d.UploadPiece(d.toUpload.back(), end)) d.toUpload.pop_back();
        } else {
            d.Texture(d.toTexture.back().get());
            d.toTexture.pop_back();
        }
        worked = true;
        // Checked after the work, so even a budget of 0 gets something done in each call.
        if (Clock::now() >= end) break;
    }
    glBindVertexArray(0);
    FrameNotes& notes = scene.runtime().notes;
    if (worked)
        notes.Add(MsSince(start), "GPU upload %d meshes, %d textures for %s", d.meshUploads,
                  d.textureUploads, scene.name().c_str());
    if (!d.toUpload.empty() || !d.toTexture.empty()) return false;
    // Then, with all of it on the GPU, the shader variants it will be drawn with.
    const auto warmStart = Clock::now();
    // Listed once, when the uploads are finished, because the list takes in the textures that are
    // on the GPU by then.
    if (!d.warmListed) {
        d.CollectWarmDraws(scene);
        d.warmListed = true;
    }
    // Render resets this counter and this method does not, so the difference is what this slice
    // built.
    const int compiles = d.compiles;
    int drawn = 0;
    // Looked up again in each slice: frames drawn in between may have swept away the mesh it
    // belonged to.
    if (!d.toWarm.empty()) d.warmVao = d.AnyMeshArray();
    // When no upload was done, the first draw goes ahead whatever the time, so a tiny budget still
    // comes to an end.
    while (!d.toWarm.empty() && (!worked || Clock::now() < end)) {
        d.DrawUnseen(d.toWarm.back());
        d.toWarm.pop_back();
        worked = true;
        ++drawn;
    }
    if (drawn > 0)
        notes.Add(MsSince(warmStart), "%d draw states (%d shaders) built ahead", drawn,
                  d.compiles - compiles);
    if (!d.toWarm.empty()) return false;
    d.preparing = nullptr;  // the next scene may come at the same address
    return true;
}

// Saves the last rendered frame as PNG. Each error text is set before the step it belongs to, so
// success is told by the return value and not by the text.
bool GlRenderer::SaveScreenshot(const std::string& pngPath, std::string* error) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (error) *error = "cannot read the frame back";
    if (!ReadPixels(px, w, h)) return false;
    // Encoded in memory, then written with every write checked: stb's own file writer
    // does not notice a full disk.
    std::string png;
    // Captures nothing, since stb takes a plain function pointer; the string comes back through
    // the first argument. stb may call it several times, so it appends.
    auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data),
                                              static_cast<size_t>(size));
    };
    if (error) *error = "cannot encode the picture";
    // Four channels and w * 4 bytes a row, the tight layout that ReadPixels returns; 0 means
    // failure.
    if (stbi_write_png_to_func(append, &png, w, h, 4, px.data(), w * 4) == 0) return false;
    return files::WriteAll(pngPath, png, error);
}

}  // namespace rt
