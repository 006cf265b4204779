// Procedural sprites and the building blocks scene builders use for menus and HUDs.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "platform/ui.h"

namespace rt::ui {

// ---- sprites ----

namespace {

// Eases from 0 at a to 1 at b, level at both ends; halfway, t = 0.5 gives 0.25 * 2 = 0.5. It
// divides by b - a, so the two must differ.
float SmoothStep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// White square whose alpha comes from the signed distance d to a rounded box, negative inside.
// Steps trade corner for blur: step 0 has corner radius R and a crisp edge, while
// kRoundedBlurSteps has corner radius 0 and a fade reaching R to both sides of the outline.
ImagePtr MakeRounded(int steps) {
    const int R = kRoundedSpriteRadius;
    const int size = 2 * R + 2;
    auto img = std::make_shared<Bitmap>();
    img->name = "rounded" + std::to_string(steps);
    img->width = img->height = size;
    img->rgba.assign(size_t(size * size * 4), 255);
    const float q = static_cast<float>(steps) / kRoundedBlurSteps;
    const float halfBlur = static_cast<float>(R) * q;
    const float corner = static_cast<float>(R) * (1.0f - q);
    const float c = static_cast<float>(size) * 0.5f;
    // halfBlur and corner add up to R at any step, so this comes to 1: a straight middle two
    // pixels wide, which slicing can stretch while borders of R keep the corners whole.
    const float flat = c - halfBlur - corner;  // half the straight part
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = std::fabs(x + 0.5f - c) - flat;
            const float py = std::fabs(y + 0.5f - c) - flat;
            const float ox = std::max(px, 0.0f), oy = std::max(py, 0.0f);
            // The root is the distance outside the straight part and the min term the depth inside
            // it; taking off corner rounds the outline.
            const float d =
                std::sqrt(ox * ox + oy * oy) + std::min(std::max(px, py), 0.0f) - corner;
            float a;
            // Step 0 has halfBlur 0, which would make SmoothStep divide by zero. It uses a ramp
            // one pixel wide instead: d = -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
            if (steps == 0)
                a = std::clamp(0.5f - d, 0.0f, 1.0f);
            else
                a = 1.0f - SmoothStep(-halfBlur, halfBlur, d);
            img->rgba[size_t((y * size + x) * 4 + 3)] =
                static_cast<uint8_t>(std::lround(a * 255.0f));
        }
    }
    return img;
}

ImagePtr MakeTriangle() {
    const int size = 64;
    auto img = std::make_shared<Bitmap>();
    img->name = "triangle";
    img->width = img->height = size;
    img->rgba.assign(size_t(size * size * 4), 255);
    // Pointing right, y down in the image.
    const Vector2 a(6.0f, 4.0f), b(6.0f, 60.0f), c(60.0f, 32.0f);
    // Twice the signed area of p, q, r: its sign tells on which side of the line pq r lies, and 0
    // means on the line.
    auto edge = [](Vector2 p, Vector2 q, Vector2 r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const Vector2 p(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f);
                    const float e0 = edge(a, b, p), e1 = edge(b, c, p), e2 = edge(c, a, p);
                    // Accepting three signs alike, plus or minus, makes the test work for either
                    // winding of the corners.
                    if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
                        ++inside;
                }
            img->rgba[size_t((y * size + x) * 4 + 3)] = static_cast<uint8_t>(inside * 255 / 16);
        }
    }
    return img;
}

}  // namespace

// Steps out of range are clamped. The lock is held while a missing sprite is built, so two threads
// asking for the same step share one bitmap.
ImagePtr RoundedSprite(int steps) {
    static std::mutex mu;
    static std::array<ImagePtr, kRoundedBlurSteps + 1> cache;
    steps = std::clamp(steps, 0, kRoundedBlurSteps);
    std::lock_guard<std::mutex> lock(mu);
    if (!cache[size_t(steps)]) cache[size_t(steps)] = MakeRounded(steps);
    return cache[size_t(steps)];
}

// Needs no mutex: C++ runs the initialiser of a function's static once, and other threads wait for
// it.
ImagePtr TriangleSprite() {
    static const ImagePtr img = MakeTriangle();
    return img;
}

// ---- colours and placement ----

glm::vec4 Hex(uint32_t rgb, float alpha) {
    // Reads 0xRRGGBB and ignores the top byte; 0xff8000 gives red 1, green 128 / 255 = 0.502 and
    // blue 0.
    return glm::vec4(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                     static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                     static_cast<float>(rgb & 0xff) / 255.0f, alpha);
}

glm::vec4 Shade(glm::vec4 c, float factor) {
    return glm::vec4(glm::clamp(glm::vec3(c) * factor, glm::vec3(0.0f), glm::vec3(1.0f)), c.a);
}

namespace {
// Reads the enum value as an index into a three by three grid, row by row from the top. y points
// up, so row 0 is y = 1; value 5 is column 2, row 1 and gives (1, 0.5).
Vector2 AnchorPoint(Anchor a) {
    const int i = static_cast<int>(a);
    const int col = i % 3, row = i / 3;
    return Vector2(0.5f * static_cast<float>(col), 1.0f - 0.5f * static_cast<float>(row));
}
}  // namespace

Place At(Anchor anchor, Vector2 position, Vector2 size) {
    Place p;
    p.anchor = anchor;
    p.position = position;
    p.size = size;
    return p;
}

Place Fill(float margin) {
    Place p;
    p.stretch = true;
    p.margins = glm::vec4(margin);
    return p;
}

void Apply(UiRect& rect, const Place& place) {
    if (place.stretch)
        rect.Stretch(place.margins.x, place.margins.y, place.margins.z, place.margins.w);
    else
        rect.Place(AnchorPoint(place.anchor), place.position, place.size);
}

void Landscape(GameObject& obj, const Place& place) {
    UiRect* rect = obj.GetComponent<UiRect>();
    if (rect == nullptr) rect = &obj.AddComponent<UiRect>();
    // A scratch rect lets Apply do the same sums as for the main layout. Just the five placement
    // fields are then copied, so the portrait values on rect stay as they are.
    UiRect alt;
    Apply(alt, place);
    rect->hasLandscape = true;
    rect->landscape = {alt.anchorMin, alt.anchorMax, alt.pivot, alt.anchoredPosition,
                       alt.sizeDelta};
}

void FitInParent(GameObject& obj, float margin) {
    UiRect* rect = obj.GetComponent<UiRect>();
    if (rect == nullptr) rect = &obj.AddComponent<UiRect>();
    // A margin of 0 or more is what switches fitting on in UiSystem::Walk, so a negative one is
    // raised to 0 and still fits.
    rect->fitMargin = std::max(0.0f, margin);
}

namespace {
GameObject& Child(GameObject& parent, const std::string& name, const Place& place) {
    GameObject& o = parent.CreateChild(name);
    o.setLayer(parent.layer());
    Apply(o.AddComponent<UiRect>(), place);
    return o;
}

// The size a place will have (fills count as unknown: 0).
Vector2 SizeOf(const Place& p) {
    return p.stretch ? Vector2(0.0f) : p.size;
}

void ChunkyLook(Image& img, glm::vec4 color, float height) {
    img.AddShadow(Vector2(0.0f, -0.16f * height), 0.24f * height, glm::vec4(0, 0, 0, 0.3f));
    img.AddShadow(Vector2(0.0f, -0.09f * height), 0.0f, Shade(color, 0.62f));
}
}  // namespace

// ---- building blocks ----

Canvas& MakeCanvas(Scene& scene, const std::string& name, int sortOrder, GameObject* parent) {
    GameObject& o = scene.CreateObject(name, parent);
    o.setLayer(layers::kUI);
    Canvas& c = o.AddComponent<Canvas>();
    c.sortOrder = sortOrder;
    // Scales so that the whole reference size fits on screen; with turnReference, a tall reference
    // is laid on its side for a wide screen.
    c.expand = true;
    c.turnReference = true;
    return c;
}

GameObject& Group(GameObject& parent, const std::string& name, const Place& place) {
    return Child(parent, name, place);
}

Image& Panel(GameObject& parent, const std::string& name, const Place& place, glm::vec4 color,
             float radius, bool shadow) {
    GameObject& o = Child(parent, name, place);
    Image& img = o.AddComponent<Image>(nullptr, color);
    img.SetRounded(radius);
    if (shadow) img.AddShadow(Vector2(0.0f, -18.0f), 48.0f, glm::vec4(0, 0, 0, 0.35f));
    return img;
}

Text& Label(GameObject& parent, const std::string& name, const std::string& text,
            const Place& place, float fontSize, glm::vec4 color, TextAlign align, bool bold,
            bool outline) {
    GameObject& o = Child(parent, name, place);
    Text& t = o.AddComponent<Text>(text, fontSize, color);
    t.alignment = align;
    t.bold = bold;
    t.outline = outline;
    t.outlineColor = colors::kInk;
    t.shadow = outline;
    t.shadowColor = glm::vec4(colors::kInk.r, colors::kInk.g, colors::kInk.b, 0.5f);
    return t;
}

Button& TextButton(GameObject& parent, const std::string& name, const std::string& label,
                   const Place& place, glm::vec4 color, std::function<void()> onClick,
                   float fontSize) {
    GameObject& o = Child(parent, name, place);
    // A stretched place has no known height here, so the proportions fall back to 140. A height of
    // 100 gives a corner radius of 30 and, unless fontSize is positive, a label of size 42.
    const float h = SizeOf(place).y > 0.0f ? SizeOf(place).y : 140.0f;
    Image& bg = o.AddComponent<Image>(nullptr, color);
    bg.SetRounded(0.3f * h);
    ChunkyLook(bg, color, h);
    // A soft gloss along the top.
    GameObject& gloss = Child(o, "Gloss", Fill());
    gloss.GetComponent<UiRect>()->Stretch(0.06f * h, 0.5f * h, 0.06f * h, 0.07f * h);
    Image& g = gloss.AddComponent<Image>(nullptr, glm::vec4(1, 1, 1, 0.2f));
    g.SetRounded(0.22f * h);
    g.raycastTarget = false;
    Text& t = Label(o, "Label", label, Fill(), fontSize > 0.0f ? fontSize : 0.42f * h,
                    colors::kWhite, TextAlign::Center, true, true);
    t.outlineColor = Shade(color, 0.35f);
    t.shadowColor = glm::vec4(glm::vec3(Shade(color, 0.3f)), 0.6f);
    t.GetComponent<UiRect>()->Stretch(0.08f * h, 0.02f * h, 0.08f * h, 0.0f);
    t.shrinkToFit = true;
    Button& b = o.AddComponent<Button>();
    if (onClick) b.AddListener(std::move(onClick));
    return b;
}

Button& IconButton(GameObject& parent, const std::string& name, Icon icon, const Place& place,
                   glm::vec4 color, std::function<void()> onClick) {
    GameObject& o = Child(parent, name, place);
    const Vector2 sz = SizeOf(place);
    const float s = sz.y > 0.0f ? std::min(sz.x, sz.y) : 140.0f;
    Image& bg = o.AddComponent<Image>(nullptr, color);
    bg.SetRounded(0.28f * s);
    ChunkyLook(bg, color, s);
    const glm::vec4 rim = Shade(color, 0.45f);
    if (icon == Icon::Pause) {
        // With s = 100 the bars are 15 wide with centres 12 to either side, leaving a gap of 24 -
        // 15 = 9.
        for (int side = -1; side <= 1; side += 2) {
            GameObject& bar = Child(
                o, side < 0 ? "BarL" : "BarR",
                At(Anchor::Center, Vector2(0.12f * s * side, 0.0f), Vector2(0.15f * s, 0.46f * s)));
            Image& im = bar.AddComponent<Image>(nullptr, colors::kWhite);
            im.SetRounded(0.05f * s);
            im.AddShadow(Vector2(0.0f, -0.03f * s), 0.0f, rim);
            im.raycastTarget = false;
        }
    } else {
        const Vector2 tri(0.42f * s, 0.46f * s);
        // Made before the white icon, so it comes earlier in the node list and lies beneath it.
        // Both are shifted right because the triangle's centroid lies left of the middle of its
        // bitmap.
        GameObject& under =
            Child(o, "IconShadow", At(Anchor::Center, Vector2(0.04f * s, -0.03f * s), tri));
        Image& sh = under.AddComponent<Image>(TriangleSprite(), rim);
        sh.raycastTarget = false;
        GameObject& ic = Child(o, "Icon", At(Anchor::Center, Vector2(0.04f * s, 0.0f), tri));
        Image& im = ic.AddComponent<Image>(TriangleSprite(), colors::kWhite);
        im.raycastTarget = false;
    }
    Button& b = o.AddComponent<Button>();
    if (onClick) b.AddListener(std::move(onClick));
    return b;
}

Slider& ProgressBar(GameObject& parent, const std::string& name, const Place& place,
                    glm::vec4 fillColor, glm::vec4 backColor, bool draggable) {
    GameObject& o = Child(parent, name, place);
    const float h = SizeOf(place).y > 0.0f ? SizeOf(place).y : 40.0f;
    Image& back = o.AddComponent<Image>(nullptr, backColor);
    back.SetRounded(0.5f * h);
    back.raycastTarget = draggable;
    // At h = 40 the inset is 5.6 and the fill's radius 20 - 5.6 = 14.4, which keeps the two
    // outlines parallel.
    const float inset = std::max(2.0f, 0.14f * h);
    GameObject& area = Child(o, "Fill Area", Fill(inset));
    GameObject& fill = area.CreateChild("Fill");
    fill.setLayer(o.layer());
    UiRect& fr = fill.AddComponent<UiRect>();
    // Both anchors start at the left edge with no extra size, so the width is anchorMax.x times
    // the area, and Slider::setValue has one number to move. A value of 0.25 fills a quarter.
    fr.anchorMin = Vector2(0.0f);
    fr.anchorMax = Vector2(0.0f, 1.0f);
    fr.pivot = Vector2(0.0f, 0.5f);
    fr.sizeDelta = Vector2(0.0f);
    Image& fi = fill.AddComponent<Image>(nullptr, fillColor);
    fi.SetRounded(0.5f * h - inset);
    fi.raycastTarget = false;
    Slider& sl = o.AddComponent<Slider>();
    sl.draggable = draggable;
    sl.fillRect = &fr;
    sl.setValue(0.0f, false);
    return sl;
}

void PrewarmFonts(float canvasScale) {
    for (bool bold : {false, true}) {
        Font* f = Font::Get(bold);
        if (f == nullptr) continue;
        // Sizes are asked for in pixels, after canvas scaling: 40 units at scale 1.5 is 60.
        for (float size : kCommonLabelSizes) f->AtlasFor(size * canvasScale);
    }
}

}  // namespace rt::ui
