// What drawing the real game costs: the game scene with the autoplay bot playing (spawners,
// chefs, cars, the HUD), drawn offscreen at a few sizes. Per size it prints the draw calls and
// triangles of a frame and the milliseconds a frame takes with its GL work finished, next to a
// floor frame: the same visible meshes, pre-transformed into one static buffer and drawn in
// one call, which is about the best this renderer could reach on this GPU. The floor is taken
// of frames spread over the measured ones: what a frame shows varies by some thousands of
// triangles, so one frame alone would not stand for them. --breakdown adds the triangles of the
// last of those frames by mesh, and what working out their frame lists costs, step by step.
//
//   bench_render [--frames N] [--warmup N] [--seed N] [--size WxH]... [--breakdown]
//
// Runs without a display (SDL's offscreen driver). On a CPU rasterizer the figures that carry
// over to a phone are the draw calls and triangles; the milliseconds say where a frame goes.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "engine/render/internal.h"
#include "game_scene/MenuManager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "scenes/scenes.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Size {
    int w, h;
};

struct Options {
    int frames = 300;
    int warmup = 120;
    uint64_t seed = 0x5eed;
    bool breakdown = false;  // triangles by mesh, and the frame list's cost by step
    std::vector<Size> sizes;
};

// Fills o from the command line and returns false after one line on stderr. Flags without a value
// have to be handled before the check for a following argument; the others take the next argument
// as their value. Sizes add up in the order given.
bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--breakdown") {
            o.breakdown = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_render: %s needs a value\n", k.c_str());
            return false;
        }
        const char* v = argv[++i];
        if (k == "--size") {
            Size s{};
            if (std::sscanf(v, "%dx%d", &s.w, &s.h) != 2 || s.w <= 0 || s.h <= 0) {
                std::fprintf(stderr, "bench_render: --size wants WxH, not \"%s\"\n", v);
                return false;
            }
            o.sizes.push_back(s);
            continue;
        }
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        // end == v means no digits were read, and a character left at *end means trailing text, so
        // both "abc" and "12x" are refused.
        if (end == v || *end != '\0' || n < 0) {
            std::fprintf(stderr, "bench_render: %s wants a whole number >= 0, not \"%s\"\n",
                         k.c_str(), v);
            return false;
        }
        // At least one frame is measured, because the averages later divide by the number of
        // recorded frames. A warm-up of 0 is allowed.
        if (k == "--frames")
            o.frames = static_cast<int>(std::max(1L, n));
        else if (k == "--warmup")
            o.warmup = static_cast<int>(n);
        else if (k == "--seed")
            o.seed = static_cast<uint64_t>(n);
        else {
            std::fprintf(stderr, "bench_render: unknown option %s\n", k.c_str());
            return false;
        }
    }
    if (o.sizes.empty()) o.sizes = {{800, 480}, {1920, 1080}};
    return true;
}

constexpr int kFloorSamples = 10;

// Nearest-rank quantile for q from 0 to 1, without interpolation; 0 for an empty list. The vector
// is taken by value, so sorting leaves the caller's order alone. With 300 values, q = 0.99 gives
// 0.99 * 299 + 0.5 = 296.51, so index 296 of the sorted copy.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * double(v.size() - 1) + 0.5));
    return v[i];
}

// The visible meshes of one frame, in world space, in one buffer drawn with one call.
class FloorFrame {
public:
    // Needs the GL context to be current still, so floor frames must go before the window does.
    // After a Build that failed, the names are 0, which the buffer and vertex array deletes
    // ignore.
    ~FloorFrame() {
        if (prog_) glDeleteProgram(prog_);
        GLuint bufs[] = {vbo_, ibo_};
        glDeleteBuffers(2, bufs);
        glDeleteVertexArrays(1, &vao_);
    }
    // Copies what it needs out of the list, so the list can be refilled afterwards. Draw is only
    // meaningful once this has returned true; on false, err holds the reason.
    bool Build(const rt::detail::FrameList& list, std::string* err);
    void Draw();
    int triangles() const { return static_cast<int>(count_ / 3); }

    // A corner of the buffer, in world space.
    struct Vertex {
        float pos[3];
        float normal[3];
        float color[4];
    };

private:
    // The buffers and the vertex array drawn.
    void Upload(const std::vector<Vertex>& verts, const std::vector<uint32_t>& idx);
    GLuint prog_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLsizei count_ = 0;
    rt::detail::SceneLook look_;
    int w_ = 0, h_ = 0;
    glm::mat4 viewProj_{1.0f};
    glm::vec3 camPos_{0.0f}, camFwd_{0.0f, 0.0f, 1.0f};
};

const char* kFloorVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamFwd;
uniform vec2 uBend;
out vec3 vNormal;
out vec4 vColor;
out float vDist;
void main() {
    vec4 wp = vec4(aPos, 1.0);
    vec3 rel = wp.xyz - uCamPos;
    vDist = length(rel);
    wp.y -= CurveDrop(rel, uCamFwd, uBend, 1.0);
    vNormal = aNormal;
    vColor = aColor;
    gl_Position = uViewProj * wp;
}
)";

// One directional light plus a flat ambient term. uLightDir points the way the light travels,
// hence the minus sign. Fog is linear: with uFog = (50, 150), a fragment at distance 100 is half
// fog colour.
const char* kFloorFS = R"(
in vec3 vNormal;
in vec4 vColor;
in float vDist;
out vec4 fragColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmb;
uniform vec3 uFogColor;
uniform vec2 uFog;
void main() {
    vec3 n = normalize(vNormal);
    vec3 c = vColor.rgb * (uAmb + uLightColor * max(0.0, dot(n, -uLightDir)));
    float f = clamp((vDist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    fragColor = vec4(mix(c, uFogColor, f), vColor.a);
}
)";

GLuint CompileFloor(std::string* err) {
    const bool es = !epoxy_is_desktop_gl();
    const std::string head =
        (es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n") +
        rt::detail::CurveGlsl();
    auto stage = [&](GLenum type, const char* src) -> GLuint {
        const std::string text = head + src;
        const char* p = text.c_str();
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[512] = {0};
            glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
            *err = std::string("floor shader: ") + log;
        }
        return s;
    };
    const GLuint v = stage(GL_VERTEX_SHADER, kFloorVS), f = stage(GL_FRAGMENT_SHADER, kFloorFS);
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (err->empty()) *err = "floor shader does not link";
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Appends a batch's instances, moved into world space (by their bones when skinned).
void AppendBatch(const rt::detail::FrameList& list, const rt::detail::MeshBatch& b,
                 std::vector<FloorFrame::Vertex>& verts, std::vector<uint32_t>& idx) {
    const rt::Mesh& m = *b.mesh;
    const glm::vec4 tint = b.material->color;
    for (uint32_t k = 0; k < b.instanceCount; ++k) {
        const glm::mat4& model = list.instances[b.firstInstance + k];
        const uint32_t base = static_cast<uint32_t>(verts.size());
        for (size_t i = 0; i < m.positions.size(); ++i) {
            glm::mat4 t = model;
            if (b.skinned && b.boneCount > 0 && i < m.boneWeights.size() &&
                i < m.boneIndices.size()) {
                t = glm::mat4(0.0f);
                for (int s = 0; s < 4; ++s) {
                    const size_t bone = std::min<size_t>(m.boneIndices[i][s], b.boneCount - 1);
                    t += list.bones[b.firstBone + bone] * m.boneWeights[i][s];
                }
            }
            const glm::vec3 p = glm::vec3(t * glm::vec4(m.positions[i], 1.0f));
            const glm::vec3 n = i < m.normals.size() ? glm::normalize(glm::mat3(t) * m.normals[i])
                                                     : glm::vec3(0, 1, 0);
            const glm::vec4 c = (i < m.colors.size() ? m.colors[i] : glm::vec4(1.0f)) * tint;
            verts.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.r, c.g, c.b, c.a}});
        }
        for (uint32_t i = 0; i < b.range.indexCount; ++i)
            idx.push_back(base + m.indices[b.range.firstIndex + i]);
    }
}

bool FloorFrame::Build(const rt::detail::FrameList& list, std::string* err) {
    if (list.passes.empty()) {
        *err = "the frame has no camera pass";
        return false;
    }
    const rt::detail::Pass& pass = list.passes.front();
    look_ = list.look;
    w_ = list.width;
    h_ = list.height;
    viewProj_ = pass.viewProj;
    camPos_ = pass.camPos;
    camFwd_ = pass.camForward;
    std::vector<Vertex> verts;
    std::vector<uint32_t> idx;
    for (const auto& b : pass.opaque) AppendBatch(list, b, verts, idx);
    for (const auto& b : pass.transparent) AppendBatch(list, b, verts, idx);
    prog_ = CompileFloor(err);
    if (prog_ == 0) return false;
    Upload(verts, idx);
    return true;
}

void FloorFrame::Upload(const std::vector<Vertex>& verts, const std::vector<uint32_t>& idx) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)),
                 verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 4), idx.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    count_ = static_cast<GLsizei>(idx.size());
}

// Sets the state it depends on itself, since the game renderer has used the same context before.
// The viewport and camera are those of the sampled frame, so repeated calls draw the same picture.
void FloorFrame::Draw() {
    glViewport(0, 0, w_, h_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Back faces culled as the renderer does (its view is mirrored: outward faces wind
    // clockwise on screen).
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glClearColor(look_.skyHorizon.r, look_.skyHorizon.g, look_.skyHorizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(prog_);
    glUniformMatrix4fv(glGetUniformLocation(prog_, "uViewProj"), 1, GL_FALSE, &viewProj_[0][0]);
    glUniform3fv(glGetUniformLocation(prog_, "uCamPos"), 1, &camPos_[0]);
    glUniform3fv(glGetUniformLocation(prog_, "uCamFwd"), 1, &camFwd_[0]);
    glUniform2f(glGetUniformLocation(prog_, "uBend"), look_.curvature, look_.trimming);
    glUniform3fv(glGetUniformLocation(prog_, "uLightDir"), 1, &look_.lightDir[0]);
    glUniform3fv(glGetUniformLocation(prog_, "uLightColor"), 1, &look_.lightColor[0]);
    // The shader has one ambient colour, so the sky and ground colours are averaged.
    const glm::vec3 amb = (look_.ambientSky + look_.ambientGround) * 0.5f;
    glUniform3fv(glGetUniformLocation(prog_, "uAmb"), 1, &amb[0]);
    glUniform3fv(glGetUniformLocation(prog_, "uFogColor"), 1, &look_.fogColor[0]);
    glUniform2f(glGetUniformLocation(prog_, "uFog"), look_.fogStart, look_.fogEnd);
    glBindVertexArray(vao_);
    glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

// The meshes of a frame by the triangles they draw, most first.
void PrintBreakdown(const rt::detail::FrameList& list) {
    // One row gathers the batches that share a mesh name, over all passes. Instances are added
    // batch by batch, so an object whose mesh is drawn in two batches counts twice.
    struct Row {
        std::string name;
        int instances = 0, triangles = 0;
        int nearFade = 0;  // instances in batches drawn by the shader that can leave pixels out
    };
    std::vector<Row> rows;
    for (const auto& pass : list.passes)
        for (const auto* batches : {&pass.opaque, &pass.transparent})
            for (const auto& b : *batches) {
                auto it = std::find_if(rows.begin(), rows.end(),
                                       [&](const Row& r) { return r.name == b.mesh->name; });
                // Inserting may move the vector's storage, so the iterator is taken from insert
                // and not kept from the search.
                if (it == rows.end()) it = rows.insert(rows.end(), Row{b.mesh->name});
                it->instances += static_cast<int>(b.instanceCount);
                // Three indices to a triangle: a range of 36 indices with 5 instances adds 36 / 3
                // * 5 = 60.
                it->triangles += static_cast<int>(b.range.indexCount / 3 * b.instanceCount);
                if (b.nearFade) it->nearFade += static_cast<int>(b.instanceCount);
            }
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.triangles > b.triangles; });
    // The temporary string behind the "near" text lives until the printf call is complete, so
    // passing its c_str() is fine.
    for (const Row& r : rows)
        std::printf("  %-24s x%-3d %7d triangles%s\n", r.name.c_str(), r.instances, r.triangles,
                    r.nearFade > 0 ? (" (" + std::to_string(r.nearFade) + " near)").c_str() : "");
}

// What working out the sampled frames' lists cost, summed over many builds of each.
struct ListCost {
    rt::detail::BuildTimes steps;  // of the builds with their steps timed
    double stepped = 0.0;          // seconds of those builds, whole
    double plain = 0.0;            // seconds of as many builds with no step timed
    int builds = 0;                // of each kind
    int frames = 0;                // sampled
};

constexpr int kBuildsPerSample = 200;

// Works a frame's list out over and over, by turns with and without its steps timed.
void TimeListSteps(rt::Scene& scene, Size size, rt::detail::FrameList& list, ListCost& cost) {
    for (int i = 0; i < 2 * kBuildsPerSample; ++i) {
        const bool stepped = i % 2 == 1;
        list.times = stepped ? &cost.steps : nullptr;
        const auto a = Clock::now();
        rt::detail::BuildFrame(scene, size.w, size.h, {}, list);
        (stepped ? cost.stepped : cost.plain) += Ms(a, Clock::now()) / 1000.0;
        if (stepped) ++cost.builds;
    }
    list.times = nullptr;
    ++cost.frames;
}

void PrintListCost(Size size, const ListCost& c) {
    if (c.builds == 0) return;
    const double us = 1e6 / c.builds;
    const rt::detail::BuildTimes& t = c.steps;
    const double steps = t.view + t.cull + t.collect + t.sort + t.batch + t.particles;
    std::printf(
        "%dx%d frame list, us a build (%d builds of each of %d frames): view %.2f, cull %.2f, "
        "collect %.2f, sort %.2f, batch %.2f, particles %.2f, rest of the frame %.2f; whole "
        "%.2f, %.2f with no step timed\n",
        size.w, size.h, c.builds / c.frames, c.frames, t.view * us, t.cull * us, t.collect * us,
        t.sort * us, t.batch * us, t.particles * us, (c.stepped - steps) * us, c.stepped * us,
        c.plain * us);
    std::printf(
        "BENCH_RENDER_LIST size=%dx%d view_us=%.2f cull_us=%.2f collect_us=%.2f sort_us=%.2f "
        "batch_us=%.2f particles_us=%.2f whole_us=%.2f plain_us=%.2f\n",
        size.w, size.h, t.view * us, t.cull * us, t.collect * us, t.sort * us, t.batch * us,
        t.particles * us, c.stepped * us, c.plain * us);
}

struct Figures {
    double medianMs = 0, p99Ms = 0;
    double drawCalls = 0, triangles = 0;
    int maxDrawCalls = 0, maxTriangles = 0;
    double uiQuads = 0, particles = 0;
    double floorMedianMs = 0, floorP99Ms = 0, floorTriangles = 0;
    std::string floorError;
    ListCost list;  // with --breakdown
};

// Times each floor frame in turn, as many draws in all as the game frames measured.
void TimeFloors(const std::vector<std::unique_ptr<FloorFrame>>& floors, const Options& opt,
                Figures& f) {
    // Also guards the divisions by floors.size() below.
    if (floors.empty()) return;
    // With the defaults and ten floors this is (120 / 4 + 300) / 10 = 33 timed draws each, after
    // 33 / 5 = 6 that are not timed.
    const int each = std::max(1, (opt.warmup / 4 + opt.frames) / static_cast<int>(floors.size()));
    const int skip = std::max(1, each / 5);  // the first draws of a buffer warm it up
    std::vector<double> ms;
    for (const auto& floor : floors) {
        for (int i = 0; i < each + skip; ++i) {
            const auto a = Clock::now();
            floor->Draw();
            // Waits for the GPU, so the time covers the drawing and not just the queuing of
            // commands. Game frames are timed the same way, which makes the two comparable.
            glFinish();
            if (i >= skip) ms.push_back(Ms(a, Clock::now()));
        }
        f.floorTriangles += floor->triangles();
    }
    f.floorTriangles /= static_cast<double>(floors.size());
    // The quantiles are taken over the draws of all floors together, so a heavy sample shows up in
    // the p99.
    f.floorMedianMs = Quantile(ms, 0.5);
    f.floorP99Ms = Quantile(ms, 0.99);
}

// Plays the game scene with the bot and draws every frame at w x h; the floor frames are
// built from frames spread over the measured ones, while their scene is alive.
Figures PlayAndDraw(rt::GlRenderer& gl, const Options& opt, Size size) {
    rt::RuntimeOptions ro;
    ro.seed = opt.seed;
    ro.inMemoryStore = true;
    ro.synchronousLoads = true;
    rt::Runtime runtime(ro);
    runtime.screen.width = size.w;
    runtime.screen.height = size.h;
    gl.SetUiSource(rt::BuildUiLayers);
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(opt.frames));
    bool measure = false;
    Figures f;
    const int sampleEvery = std::max(1, opt.frames / kFloorSamples);
    std::vector<std::unique_ptr<FloorFrame>> floors;
    rt::detail::FrameList sample;
    runtime.draw = [&](rt::Scene& scene) {
        const auto a = Clock::now();
        gl.Render(scene, size.w, size.h);
        glFinish();
        if (!measure) return;
        ms.push_back(Ms(a, Clock::now()));
        if (ms.size() % static_cast<size_t>(sampleEvery) == 0 && f.floorError.empty()) {
            rt::detail::BuildFrame(scene, size.w, size.h, {}, sample);
            auto floor = std::make_unique<FloorFrame>();
            if (floor->Build(sample, &f.floorError))
                floors.push_back(std::move(floor));
            else
                floors.clear();
            if (opt.breakdown && ms.size() == static_cast<size_t>(sampleEvery) * kFloorSamples)
                PrintBreakdown(sample);
            if (opt.breakdown) TimeListSteps(scene, size, sample, f.list);
        }
        const rt::RenderStats& s = gl.stats();
        f.drawCalls += s.drawCalls;
        f.triangles += s.triangles;
        f.maxDrawCalls = std::max(f.maxDrawCalls, s.drawCalls);
        f.maxTriangles = std::max(f.maxTriangles, s.triangles);
        f.uiQuads += s.uiQuads;
        f.particles += s.particles;
    };
    scenes::RegisterAll(runtime.scenes);
    runtime.scenes.LoadNow(scenes::kGame);
    AutoplayBot bot;
    const double dt = 1.0 / 60;
    for (int i = 0; i < opt.warmup; ++i) runtime.Frame(dt, bot.Next(runtime));
    measure = true;
    for (int i = 0; i < opt.frames; ++i) runtime.Frame(dt, bot.Next(runtime));
    f.medianMs = Quantile(ms, 0.5);
    f.p99Ms = Quantile(ms, 0.99);
    f.drawCalls /= static_cast<double>(ms.size());
    f.triangles /= static_cast<double>(ms.size());
    f.uiQuads /= static_cast<double>(ms.size());
    f.particles /= static_cast<double>(ms.size());
    TimeFloors(floors, opt, f);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: bench_render [--frames N] [--warmup N] [--seed N] [--size WxH]... "
                     "[--breakdown]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    int maxW = 1, maxH = 1;
    for (const Size& s : opt.sizes) {
        maxW = std::max(maxW, s.w);
        maxH = std::max(maxH, s.h);
    }
    rt::WindowOptions wo;
    wo.hidden = true;
    wo.resizable = false;
    wo.width = maxW;
    wo.height = maxH;
    std::string err;
    auto window = rt::Window::Create(wo, &err);
    if (!window) {
        std::printf("bench_render: %s\n", err.c_str());
        return 1;
    }
    auto gl = rt::GlRenderer::Create(&err);
    if (!gl) {
        std::printf("bench_render: %s\n", err.c_str());
        return 1;
    }
    std::printf(
        "bench_render: Game_Scene with the bot playing; %s; %d frames after %d of warm-up\n",
        gl->contextDescription().c_str(), opt.frames, opt.warmup);
    for (const Size& size : opt.sizes) {
        const Figures f = PlayAndDraw(*gl, opt, size);
        if (!f.floorError.empty())
            std::printf("bench_render: no floor frame (%s)\n", f.floorError.c_str());
        const double floorMedian = f.floorMedianMs, floorP99 = f.floorP99Ms;
        std::printf(
            "%dx%d: draw calls %.1f per frame (max %d), triangles %.0f (max %d); frame with GL "
            "finished: median %.2f ms, p99 %.2f ms; of them UI quads %.0f, particles %.0f\n",
            size.w, size.h, f.drawCalls, f.maxDrawCalls, f.triangles, f.maxTriangles, f.medianMs,
            f.p99Ms, f.uiQuads, f.particles);
        const double ratio = floorMedian > 0 ? f.medianMs / floorMedian : 0.0;
        std::printf(
            "%dx%d floor (same meshes, one buffer, one call; %d frames of the run): %.0f "
            "triangles, median %.2f ms, p99 %.2f ms; game frame / floor %.2f\n",
            size.w, size.h, kFloorSamples, f.floorTriangles, floorMedian, floorP99, ratio);
        std::printf(
            "BENCH_RENDER size=%dx%d draw_calls=%.1f triangles=%.0f median_ms=%.2f p99_ms=%.2f "
            "floor_median_ms=%.2f floor_ratio=%.2f\n",
            size.w, size.h, f.drawCalls, f.triangles, f.medianMs, f.p99Ms, floorMedian, ratio);
        if (opt.breakdown) PrintListCost(size, f.list);
        std::fflush(stdout);
    }
    gl.reset();
    window.reset();
    return 0;
}
