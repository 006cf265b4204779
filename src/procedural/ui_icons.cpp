/*
 * Turns small point-in-shape tests into white bitmaps whose alpha is the share of sample points
 * that hit. Each icon has one entry in a static table, which keeps its shape, its bitmap and how
 * many rows are made, under a mutex of its own. MakeBand moves the first unfinished entry on by
 * one band, while the getters go through Finished, which makes whatever rows remain in one go; the
 * two can therefore be mixed in any order and from several threads. Draw shares only the shapes
 * and names: it fills a new bitmap and takes no lock.
 */
#include "procedural/ui_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/types.h"

namespace icons {

namespace {

constexpr int kSize = 128;
constexpr int kSamples = 4;  // per axis, per pixel

using Shape = std::function<bool(Vector2)>;

// Coverage of rows [y0, y1) of the shape, in a square from -1 to 1 with y up.
void RasterizeRows(rt::Bitmap& img, const Shape& inside, int y0, int y1) {
    // Rows don't depend on each other, so the band size changes only when a pixel is made, not its
    // value.
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid in the pixel: the leftmost is at
                    // 0.125 of pixel 0, so u = 0.125 / 128 * 2 - 1, about -0.998. v is flipped
                    // because row 0 is the top.
                    const float u = (x + (sx + 0.5f) / kSamples) / kSize * 2.0f - 1.0f;
                    const float v = 1.0f - (y + (sy + 0.5f) / kSamples) / kSize * 2.0f;
                    if (inside(Vector2(u, v))) ++hits;
                }
            // Only alpha is written. All 16 hits give 255, 8 give 127 and none gives 0.
            img.rgba[size_t((y * kSize + x) * 4 + 3)] =
                static_cast<uint8_t>(hits * 255 / (kSamples * kSamples));
        }
    }
}

std::shared_ptr<rt::Bitmap> Blank(const char* name) {
    auto img = std::make_shared<rt::Bitmap>();
    img->name = name;
    img->width = img->height = kSize;
    // White in all four channels: rows not rasterized yet are opaque, so a bitmap is fit to show
    // only once its last row is made.
    img->rgba.assign(size_t(kSize * kSize * 4), 255);
    return img;
}

bool InBox(Vector2 p, float x0, float y0, float x1, float y1) {
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// Even-odd rule over the polygon's edges.
bool InPolygon(Vector2 p, const Vector2* pts, int n) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        // An edge counts only when its ends lie on different sides of p.y, which also skips level
        // edges and so keeps the division from a zero height.
        if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
            p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            in = !in;
    }
    return in;
}

bool InSpeaker(Vector2 p) {
    if (InBox(p, -0.8f, -0.26f, -0.38f, 0.26f)) return true;
    const Vector2 cone[] = {{-0.42f, -0.26f}, {0.02f, -0.66f}, {0.02f, 0.66f}, {-0.42f, 0.26f}};
    return InPolygon(p, cone, 4);
}

// A ring's arc about the speaker, opening to the right.
bool InWave(Vector2 p, float radius, float width) {
    const Vector2 c(-0.05f, 0.0f);
    const float d = glm::length(p - c);
    // The absolute height folds the lower half onto the upper, so one limit of 0.85 radians, about
    // 49 degrees, trims both ends of the arc.
    const float angle = std::atan2(std::fabs(p.y - c.y), p.x - c.x);
    return std::fabs(d - radius) < width * 0.5f && angle < 0.85f;
}

bool InBar(Vector2 p, Vector2 a, Vector2 b, float width) {
    const Vector2 ab = b - a;
    // Clamping t to the segment gives the bar round ends. a and b must differ, or the division is
    // by zero.
    const float t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t)) < width * 0.5f;
}

bool InSoundOn(Vector2 p) {
    return InSpeaker(p) || InWave(p, 0.42f, 0.14f) || InWave(p, 0.74f, 0.14f);
}

bool InSoundOff(Vector2 p) {
    return InSpeaker(p) || InBar(p, {0.28f, -0.32f}, {0.86f, 0.32f}, 0.16f) ||
           InBar(p, {0.28f, 0.32f}, {0.86f, -0.32f}, 0.16f);
}

bool InStar(Vector2 p) {
    Vector2 pts[10];
    for (int i = 0; i < 10; ++i) {
        // Starts at the top and turns 36 degrees a step, outer and inner corners in turn. The
        // shift of 0.06 evens the margins: the top tip is at 0.92, the lowest two near -0.85.
        const float a = 1.5707963f + 3.14159265f * static_cast<float>(i) / 5.0f;
        const float r = i % 2 == 0 ? 0.98f : 0.42f;
        pts[i] = Vector2(r * std::cos(a), r * std::sin(a) - 0.06f);
    }
    return InPolygon(p, pts, 10);
}

bool InGift(Vector2 p) {
    // Two clear stripes, from 0.10 to 0.16 on either side of the middle, leave the ribbon white
    // between them. The bow is added afterwards, so they don't cut it.
    const bool ribbonGap = std::fabs(std::fabs(p.x) - 0.13f) < 0.03f;
    const bool body = InBox(p, -0.68f, -0.86f, 0.68f, 0.06f);
    const bool lid = InBox(p, -0.8f, 0.14f, 0.8f, 0.42f);
    const bool bow = InBar(p, {-0.06f, 0.52f}, {-0.46f, 0.8f}, 0.2f) ||
                     InBar(p, {0.06f, 0.52f}, {0.46f, 0.8f}, 0.2f);
    return ((body || lid) && !ribbonGap) || bow;
}

bool InShirt(Vector2 p) {
    const Vector2 pts[] = {{-0.45f, -0.85f}, {0.45f, -0.85f}, {0.45f, 0.2f},   {0.62f, 0.05f},
                           {0.92f, 0.42f},   {0.48f, 0.78f},  {0.2f, 0.78f},   {0.0f, 0.6f},
                           {-0.2f, 0.78f},   {-0.48f, 0.78f}, {-0.92f, 0.42f}, {-0.62f, 0.05f},
                           {-0.45f, 0.2f}};
    return InPolygon(p, pts, 13);
}

bool InTrophy(Vector2 p) {
    // A cup narrowing to a stem, two round handles and a stepped base.
    const Vector2 cup[] = {{-0.52f, 0.8f}, {0.52f, 0.8f},   {0.4f, 0.18f},
                           {0.12f, -0.1f}, {-0.12f, -0.1f}, {-0.4f, 0.18f}};
    const bool body = InPolygon(p, cup, 6);
    auto handle = [p](float side) {
        const float d = glm::length(p - Vector2(0.5f * side, 0.5f));
        // Only the half of the ring beyond its own centre is kept; multiplying by side mirrors the
        // test for the left handle.
        return std::fabs(d - 0.24f) < 0.07f && p.x * side > 0.5f;
    };
    // Overlaps the cup above and the base below, so no clear seam shows at the joints.
    const bool stem = InBox(p, -0.08f, -0.5f, 0.08f, -0.05f);
    const bool base =
        InBox(p, -0.34f, -0.68f, 0.34f, -0.48f) || InBox(p, -0.46f, -0.86f, 0.46f, -0.66f);
    return body || handle(1.0f) || handle(-1.0f) || stem || base;
}

struct Drawing {
    Drawing(const char* n, bool (*in)(Vector2)) : name(n), inside(in) {}
    const char* name;
    bool (*inside)(Vector2);
    // Guards img and rows; name and inside stay as constructed and are read without it.
    std::mutex m;
    std::shared_ptr<rt::Bitmap> img;
    int rows = 0;  // made so far
};

// In the order of Icon, whose value is the index here.
Drawing gDrawings[kIconCount] = {{"sound_on", InSoundOn}, {"sound_off", InSoundOff},
                                 {"star", InStar},        {"gift", InGift},
                                 {"shirt", InShirt},      {"trophy", InTrophy}};

// Makes up to `rows` more rows of the icon; the caller holds its lock.
void Advance(Drawing& d, int rows) {
    if (!d.img) d.img = Blank(d.name);
    const int y1 = std::min(kSize, d.rows + rows);
    RasterizeRows(*d.img, d.inside, d.rows, y1);
    d.rows = y1;
}

// The lock is held while drawing, so a second caller waits and then gets the same bitmap,
// complete.
rt::ImagePtr Finished(Icon which) {
    Drawing& d = gDrawings[static_cast<int>(which)];
    std::lock_guard<std::mutex> lock(d.m);
    if (d.rows < kSize) Advance(d, kSize);
    return d.img;
}

}  // namespace

// An icon takes 128 / 16 = 8 calls if no getter finishes it first. The call that makes the very
// last band still returns true; the next one returns false.
bool MakeBand() {
    for (Drawing& d : gDrawings) {
        std::lock_guard<std::mutex> lock(d.m);
        if (d.rows == kSize) continue;
        Advance(d, kBandRows);
        return true;
    }
    return false;
}

rt::ImagePtr Draw(Icon which, int bandRows) {
    const Drawing& d = gDrawings[static_cast<int>(which)];
    auto img = Blank(d.name);
    // bandRows must be above 0, or y would never reach the end. The last band is cut to the rows
    // left.
    for (int y = 0; y < kSize; y += bandRows)
        RasterizeRows(*img, d.inside, y, std::min(kSize, y + bandRows));
    return img;
}

rt::ImagePtr SoundOn() {
    return Finished(Icon::SoundOn);
}
rt::ImagePtr SoundOff() {
    return Finished(Icon::SoundOff);
}
rt::ImagePtr Star() {
    return Finished(Icon::Star);
}
rt::ImagePtr Gift() {
    return Finished(Icon::Gift);
}
rt::ImagePtr Shirt() {
    return Finished(Icon::Shirt);
}
rt::ImagePtr Trophy() {
    return Finished(Icon::Trophy);
}

}  // namespace icons
