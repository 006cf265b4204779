// Pictures for the shop and the chest: items drawn from their meshes on the CPU (so every
// renderer, the null one included, has them), the chest's sprites and its ray burst.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include "procedural/clothes.h"

namespace art {

namespace {

// A canvas is twice as wide and high as its picture, so each pixel averages 2 x 2 = 4 samples.
constexpr int kSupersample = 2;

// Rows run upwards from y = 0, and colours are linear with alpha not multiplied in. The depth
// starts at 1e30 so that the first triangle on a sample wins. w and h must stay declared before
// the vectors, whose sizes are computed from them.
struct Canvas {
    int w, h;
    std::vector<glm::vec4> color;
    std::vector<float> depth;
    Canvas(int width, int height)
        : w(width), h(height), color(size_t(w * h), glm::vec4(0.0f)), depth(size_t(w * h), 1e30f) {}
};

// Twice the signed area of a, b, p: positive when p lies left of the line from a to b with y up.
float Edge(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// One flat-shaded triangle with a depth test (smaller depth is nearer).
void Fill(Canvas& c, const glm::vec3 v[3], const glm::vec4& col) {
    // Opaque triangles may come in any order, but see-through ones must follow the opaque ones
    // behind them: they leave the depth alone, so a later opaque triangle farther back would
    // overwrite them.
    const glm::vec2 a(v[0]), b(v[1]), d(v[2]);
    const float area = Edge(a, b, d);
    // A triangle seen edge-on covers nothing, and its area is a divisor below.
    if (std::fabs(area) < 1e-9f) return;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, d.x}))));
    const int x1 = std::min(c.w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, d.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, d.y}))));
    const int y1 = std::min(c.h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, d.y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            // Dividing by the signed area makes the weights positive inside for either winding,
            // and they sum to 1. For corners (0,0), (4,0), (0,4) the area is 16, and the pixel
            // centre (1.5, 0.5) gets 0.5, 0.375 and 0.125.
            const float w0 = Edge(b, d, p) / area, w1 = Edge(d, a, p) / area,
                        w2 = Edge(a, b, p) / area;
            // A weight of exactly zero counts as inside, so a centre on an edge shared by two
            // triangles is not left as a hole.
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const float z = w0 * v[0].z + w1 * v[1].z + w2 * v[2].z;
            const size_t i = size_t(y * c.w + x);
            if (col.a >= 0.99f) {
                if (z >= c.depth[i]) continue;
                c.depth[i] = z;
                c.color[i] = col;
            } else if (z < c.depth[i]) {  // see-through: blended over, depth kept
                const glm::vec4 under = c.color[i];
                // Alpha 0.5 over an opaque sample gives 1, over an empty one 0.5. Dividing the
                // colour by this sum keeps it pure over empty ground instead of darkening it
                // towards black.
                const float a2 = col.a + under.a * (1.0f - col.a);
                const glm::vec3 rgb =
                    (glm::vec3(col) * col.a + glm::vec3(under) * under.a * (1.0f - col.a)) /
                    std::max(a2, 1e-6f);
                c.color[i] = glm::vec4(rgb, a2);
            }
        }
}

// Clamping comes first because converting an out-of-range float to a byte is undefined; the added
// half rounds to nearest, so 0.5 gives 128.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The supersampled canvas, averaged down, as a bitmap.
rt::ImagePtr Resolve(const Canvas& c, int size, const std::string& name) {
    auto img = std::make_shared<rt::Bitmap>();
    img->name = name;
    img->width = img->height = size;
    img->rgba.resize(size_t(size * size * 4));
    // Taken from the canvas itself, so the canvas must be square and its width a whole multiple of
    // `size`: 320 / 160 = 2.
    const int s = c.w / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            glm::vec4 sum(0.0f);
            for (int sy = 0; sy < s; ++sy)
                for (int sx = 0; sx < s; ++sx) {
                    // Colours are weighted by alpha so that empty samples, which are black, do not
                    // darken the outline. One white sample among three empty ones averages to 0.25
                    // in all four channels, and dividing by alpha below gives white again at alpha
                    // 0.25.
                    const glm::vec4 p = c.color[size_t((y * s + sy) * c.w + x * s + sx)];
                    sum += glm::vec4(glm::vec3(p) * p.a, p.a);
                }
            sum /= float(s * s);
            const glm::vec3 rgb = sum.a > 0 ? glm::vec3(sum) / sum.a : glm::vec3(0.0f);
            // Bitmaps have their first row at the top; the canvas has y up.
            const size_t o = size_t(((size - 1 - y) * size + x) * 4);
            img->rgba[o] = Byte(std::sqrt(rgb.r));  // linear colours to a display curve
            img->rgba[o + 1] = Byte(std::sqrt(rgb.g));
            img->rgba[o + 2] = Byte(std::sqrt(rgb.b));
            img->rgba[o + 3] = Byte(sum.a);
        }
    return img;
}

// A picture painted by a function of the point (-1..1 each way, y up) giving RGBA.
rt::ImagePtr Paint(const std::string& name, int size,
                   const std::function<glm::vec4(glm::vec2)>& at) {
    Canvas c(size * kSupersample, size * kSupersample);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            // Samples are taken at cell centres, so the point never quite reaches the border: with
            // 320 cells the first lies at -0.996875.
            const glm::vec2 p((x + 0.5f) / c.w * 2.0f - 1.0f, (y + 0.5f) / c.h * 2.0f - 1.0f);
            glm::vec4 v = at(p);
            // Painted in display colours; the resolve applies the curve again.
            c.color[size_t(y * c.w + x)] = glm::vec4(glm::vec3(v) * glm::vec3(v), v.a);
        }
    return Resolve(c, size, name);
}

// Clamps the point into the rectangle shrunk by r and accepts it within r of that. For the chest's
// body the corner (0.8, 0.1) clamps to (0.72, 0.02), about 0.113 away, so a radius of 0.08 cuts it
// off. Each side must be at least 2r long, or the clamp's limits cross.
bool InRound(glm::vec2 p, glm::vec2 lo, glm::vec2 hi, float r) {
    const glm::vec2 q = glm::clamp(p, lo + r, hi - r);
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && glm::length(p - q) <= r;
}

// Alpha is always 1, which ChestAt relies on to tell a painted point from an empty one.
glm::vec4 Hex(uint32_t rgb) {
    return glm::vec4(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f,
                     (rgb & 255) / 255.0f, 1.0f);
}

// The chest: a wooden box with gold bands and a lock; the lid closed or thrown back.
glm::vec4 ChestAt(glm::vec2 p, bool open) {
    const glm::vec4 wood = Hex(0xB8692E), woodDark = Hex(0x7A3E1A), gold = Hex(0xFFC730),
                    goldDark = Hex(0xC78A10), inside = Hex(0x3A1C0C), coin = Hex(0xFFE066);
    const glm::vec4 none(0.0f);
    // The body.
    auto body = [&](glm::vec2 q) -> glm::vec4 {
        // The tests run from front to back and the first hit wins: keyhole, lock plate, bands,
        // rims, then planks.
        if (!InRound(q, {-0.8f, -0.75f}, {0.8f, 0.1f}, 0.08f)) return none;
        if (InRound(q, {-0.16f, -0.35f}, {0.16f, 0.08f}, 0.05f))
            return InRound(q, {-0.05f, -0.22f}, {0.05f, -0.05f}, 0.04f) ? woodDark : gold;
        if (std::fabs(q.x) > 0.52f && std::fabs(q.x) < 0.66f) return gold;
        if (q.y > -0.02f || q.y < -0.67f) return goldDark;
        // Adding 2 keeps the operand positive, since fmod of a negative number is negative and
        // would pass the test everywhere. Seams repeat every 0.22: at y = -0.45 the remainder of
        // 1.55 is 0.01, so the point is dark.
        return std::fmod(q.y + 2.0f, 0.22f) < 0.02f ? woodDark : wood;
    };
    if (!open) {
        if (glm::vec4 b = body(p); b.a > 0) return b;
        // The closed lid, domed.
        const float top =
            0.1f + 0.42f * std::sqrt(std::max(0.0f, 1.0f - (p.x / 0.82f) * (p.x / 0.82f)));
        // The top edge is half an ellipse, 0.52 high in the middle and 0.1 at x = 0.82. The lid
        // starts at 0.06, below the body's top at 0.1, so that it fills in behind the body's
        // rounded corners; the body was tested first and covers the rest.
        if (std::fabs(p.x) <= 0.82f && p.y >= 0.06f && p.y <= top) {
            if (top - p.y < 0.06f || p.y < 0.14f) return goldDark;
            if (std::fabs(p.x) > 0.52f && std::fabs(p.x) < 0.66f) return gold;
            if (std::fabs(p.x) < 0.16f && p.y < 0.3f) return gold;
            return wood;
        }
        return none;
    }
    // Open: the dark inside with coins heaped, the lid behind, leaning back.
    if (glm::vec4 b = body(p); b.a > 0) return b;
    // The first coin containing the point wins, so the four listed first lie in front of the last
    // three. The whole heap is tested before the inside and the lid, and so covers both.
    for (float cx : {-0.45f, -0.15f, 0.15f, 0.45f, -0.3f, 0.0f, 0.3f}) {
        const float cy = std::fabs(cx) < 0.35f && cx != -0.45f ? 0.22f : 0.12f;
        // Stretching y by 1.6 before measuring flattens the coin: 0.17 to each side but only about
        // 0.106 up and down.
        if (glm::length((p - glm::vec2(cx, cy)) * glm::vec2(1.0f, 1.6f)) < 0.17f)
            return glm::length((p - glm::vec2(cx, cy)) * glm::vec2(1.0f, 1.6f)) < 0.11f ? coin
                                                                                        : gold;
    }
    if (std::fabs(p.x) <= 0.78f && p.y > 0.1f && p.y < 0.2f) return inside;
    if (std::fabs(p.x) <= 0.84f && p.y >= 0.2f && p.y <= 0.85f) {
        // The lid narrows upwards to look tilted: at y = 0.85 each side has moved in by 0.052.
        const float lean = (p.y - 0.2f) * 0.08f;
        if (std::fabs(p.x) > 0.84f - lean) return none;
        if (p.y > 0.78f || p.y < 0.27f) return goldDark;
        if (std::fabs(p.x) > 0.52f && std::fabs(p.x) < 0.66f) return gold;
        return woodDark;
    }
    return none;
}

}  // namespace

// An orthographic drawing in two passes: the first measures all meshes together, the second
// projects, shades and fills their triangles in the order given, so see-through meshes belong
// last. `view` must not be vertical, because its cross product with the y axis would have no
// length to normalise. Every mesh needs a normal per position, and a colour per position if it has
// colours at all.
rt::ImagePtr DrawMeshPicture(const std::vector<rt::MeshPtr>& meshes, int size, Vector3 view,
                             const std::string& name) {
    const int big = size * kSupersample;
    Canvas c(big, big);
    view = glm::normalize(view);
    const Vector3 right = glm::normalize(glm::cross(Vector3(0, 1, 0), view));
    const Vector3 up = glm::cross(view, right);
    // Fixed in model space, so the lit side does not follow the viewer.
    const Vector3 light = glm::normalize(Vector3(0.4f, 0.8f, 0.6f));
    // Fit the projected bounds of every mesh with a margin.
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const auto& m : meshes)
        for (const Vector3& p : m->positions) {
            const glm::vec2 q(glm::dot(p, right), glm::dot(p, up));
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
        }
    // Without a single position the bounds are still inverted, and the result is an empty picture.
    if (lo.x > hi.x) return Resolve(c, size, name);
    // One extent for both axes keeps the proportions. The longer side fills 1 / 1.1 of the
    // picture, about 91 percent, leaving some 4.5 percent free at each end.
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y) * 1.1f;
    const glm::vec2 mid = (lo + hi) * 0.5f;
    // Puts the middle of the bounds at the canvas centre. The distance along `view` is negated
    // because Fill takes smaller depths as nearer.
    auto project = [&](const Vector3& p) {
        const glm::vec2 q((glm::dot(p, right) - mid.x) / extent,
                          (glm::dot(p, up) - mid.y) / extent);
        return glm::vec3((q + 0.5f) * float(big), -glm::dot(p, view));
    };
    for (const auto& m : meshes) {
        const rt::Mesh& mesh = *m;
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            glm::vec3 v[3];
            Vector3 n(0.0f);
            glm::vec4 col(0.0f);
            for (int k = 0; k < 3; ++k) {
                const uint32_t i = mesh.indices[t + size_t(k)];
                v[k] = project(mesh.positions[i]);
                n += mesh.normals[i];
                col += mesh.colors.empty() ? glm::vec4(1.0f) : mesh.colors[i];
            }
            col /= 3.0f;
            n = glm::normalize(n);
            // Facing is judged by the averaged normals, as Fill accepts both windings. See-through
            // triangles are kept, so the far side of glass shows too.
            if (glm::dot(n, view) < 0.0f && col.a >= 0.99f) continue;  // faces away
            // Brightness runs from 0.55, turned away from the light, to 1 when facing it.
            const float lit = 0.55f + 0.45f * std::max(0.0f, glm::dot(n, light));
            Fill(c, v, glm::vec4(glm::vec3(col) * lit, col.a));
        }
    }
    return Resolve(c, size, name);
}

// Each picture is drawn once and then shared by all callers. The lock is held while drawing, so a
// second thread asking for the same item waits instead of drawing it again.
rt::ImagePtr ClothesPicture(int n) {
    static std::mutex m;
    static std::map<int, rt::ImagePtr> cache;
    std::lock_guard<std::mutex> lock(m);
    auto& img = cache[n];
    if (!img) {
        std::vector<rt::MeshPtr> meshes;
        // Parts go in rising order, which puts the helmet's glass after the opaque part it is
        // blended over.
        for (int part = 0; part < ClothesParts(n); ++part) meshes.push_back(ClothesMesh(n, part));
        // The cape is on the back: that item is seen from behind.
        const Vector3 view = n == 8 ? Vector3(-0.7f, 0.35f, -1.0f) : Vector3(0.55f, 0.35f, 1.0f);
        img = DrawMeshPicture(meshes, 160, view, "Clothes" + std::to_string(n));
    }
    return img;
}

// The static is initialised once even when several threads arrive together; later calls return the
// same bitmap.
rt::ImagePtr ChestClosedSprite() {
    static const rt::ImagePtr img =
        Paint("ChestClosed", 160, [](glm::vec2 p) { return ChestAt(p, false); });
    return img;
}

rt::ImagePtr ChestOpenSprite() {
    static const rt::ImagePtr img =
        Paint("ChestOpen", 160, [](glm::vec2 p) { return ChestAt(p, true); });
    return img;
}

rt::ImagePtr PrizeCoinsSprite() {
    static const rt::ImagePtr img = Paint("PrizeCoins", 128, [](glm::vec2 p) {
        for (glm::vec2 c :
             {glm::vec2(-0.4f, -0.3f), glm::vec2(0.4f, -0.25f), glm::vec2(0.0f, 0.3f)}) {
            // The first coin hit wins. The right and top centres are about 0.68 apart, less than
            // two radii (0.72), so the right coin overlaps the top one.
            const float d = glm::length(p - c);
            if (d < 0.36f) return d < 0.24f ? Hex(0xFFE066) : Hex(0xFFB300);
        }
        return glm::vec4(0.0f);
    });
    return img;
}

// Frames are painted when first asked for and kept. The index is not checked: it must lie in 0 to
// kChestRayFrames - 1.
rt::ImagePtr ChestRaysFrame(int frame) {
    static std::mutex m;
    static std::array<rt::ImagePtr, kChestRayFrames> frames;
    std::lock_guard<std::mutex> lock(m);
    rt::ImagePtr& img = frames[size_t(frame)];
    if (!img) {
        const float turn = glm::radians(frame * 3.0f);
        img = Paint("ChestRays" + std::to_string(frame), 128, [turn](glm::vec2 p) {
            const float r = glm::length(p);
            if (r > 1.0f) return glm::vec4(0.0f);
            const float a = std::atan2(p.y, p.x) - turn;
            // Twelve peaks around the circle, 30 degrees apart. The jump of a full turn in atan2
            // does not show, because it is a whole number of periods.
            const float ray = std::cos(a * 12.0f);
            const float fade = (1.0f - r) * (1.0f - r);
            // Turns the cosine into rays with narrow soft edges: 0 up to 0.3, full from about
            // 0.47.
            const float soft = std::clamp((ray - 0.3f) * 6.0f, 0.0f, 1.0f);
            // Rays fade linearly and the glow by the square: halfway out a ray has 0.5 + 0.15 =
            // 0.65 and a gap 0.15. At the centre the sum can reach 1.6, hence the limit of 1.
            const float alpha = soft * (1.0f - r) + 0.6f * fade;
            return glm::vec4(1.0f, 0.9f, 0.35f, std::min(alpha, 1.0f));
        });
    }
    return img;
}

rt::ImagePtr ChestRays(float degrees) {
    // Twelve rays repeat every 30 degrees: the frames are three degrees apart.
    float d = std::fmod(degrees, 30.0f);
    // fmod keeps the sign of its operand, so -5 becomes 25 and then frame 8.
    if (d < 0) d += 30.0f;
    // Rounding can reach 10, as for 29 degrees; the remainder takes it to frame 0, which looks the
    // same as a turn of 30.
    return ChestRaysFrame(int(std::lround(d / 3.0f)) % kChestRayFrames);
}

}  // namespace art
