// The quads of images and text labels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/ui.h"

namespace rt {

namespace {

// Greys first and multiplies second, so a tint colour still shows on a fully greyed element. Pure
// red at grey 1 becomes 0.299 in all three channels; alpha is left out of the greying.
glm::vec4 Apply(const UiSystem::Tint& t, glm::vec4 c) {
    if (t.grey > 0.0f) {
        const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(l), t.grey), c.a);
    }
    return c * t.mul;
}

void Quad(std::vector<UiQuad>& out, float x0, float y0, float x1, float y1, glm::vec4 color,
          const ImagePtr& img, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
    // Written as negated comparisons so that a NaN edge is dropped along with empty and reversed
    // ones. Callers rely on this: they pass zero-width slices and transparent colours without
    // checking. v0 belongs to the upper edge y1, v1 to the lower edge y0.
    if (!(x1 > x0) || !(y1 > y0) || color.a <= 0.0f) return;
    UiQuad q;
    q.x0 = x0;
    q.y0 = y0;
    q.x1 = x1;
    q.y1 = y1;
    q.u0 = u0;
    q.v0 = v0;
    q.u1 = u1;
    q.v1 = v1;
    q.color = color;
    q.image = img;
    out.push_back(std::move(q));
}

// Nine-slice: `b` are the drawn border widths in pixels, `sb` the sprite's in texels
// (left, bottom, right, top).
void Slice9(std::vector<UiQuad>& out, const Rect& r, glm::vec4 b, const ImagePtr& img, glm::vec4 sb,
            glm::vec4 color) {
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    // Borders wider than the rectangle shrink together: 30 + 30 px in a width of 40 gives kx = 2/3
    // and 20 px each, leaving nothing for the middle column. The texel borders in `sb` stay as
    // they are, so corners are squeezed and not cut off.
    const float kx = b.x + b.z > r.width ? r.width / (b.x + b.z) : 1.0f;
    const float ky = b.y + b.w > r.height ? r.height / (b.y + b.w) : 1.0f;
    b.x *= kx;
    b.z *= kx;
    b.y *= ky;
    b.w *= ky;
    const float w = static_cast<float>(std::max(1, img->width));
    const float h = static_cast<float>(std::max(1, img->height));
    const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    // A sprite 64 texels wide with borders of 16 is cut at 0, 0.25, 0.75 and 1.
    const float us[4] = {0.0f, sb.x / w, 1.0f - sb.z / w, 1.0f};
    const float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    const float vs[4] = {1.0f, 1.0f - sb.y / h, sb.w / h, 0.0f};  // v = 0 at the top row
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            Quad(out, xs[i], ys[j], xs[i + 1], ys[j + 1], color, img, us[i], vs[j + 1], us[i + 1],
                 vs[j]);
}

Rect Grow(const Rect& r, float dx, float dy) {
    return Rect{r.x - dx, r.y - dy, r.width + 2.0f * dx, r.height + 2.0f * dy};
}

// A rounded rectangle of corner radius `radius` px, its edge softened over `blur` px.
void RoundedShape(std::vector<UiQuad>& out, const Rect& shape, float radius, float blur,
                  glm::vec4 color) {
    // Half the shorter side is the largest radius that fits: a 100 x 40 shape asked for 30 gets
    // 20, which makes its short ends half circles.
    radius = std::clamp(radius, 0.0f, 0.5f * std::min(shape.width, shape.height));
    if (blur < 0.5f) {
        if (radius < 0.5f) {
            Quad(out, shape.x, shape.y, shape.xMax(), shape.yMax(), color, nullptr);
            return;
        }
        // The sprite's corner has a fixed size in texels and is drawn at `radius` pixels, so one
        // picture serves all radii.
        const float sb = static_cast<float>(ui::kRoundedSpriteRadius);
        Slice9(out, shape, glm::vec4(radius), ui::RoundedSprite(0), glm::vec4(sb), color);
        return;
    }
    // The soft edge lies half inside and half outside the shape, hence the growth by `half`. What
    // picks the sprite is the share of the grown corner that lies outside: radius 12 and blur 8
    // give 4 / 16 = 0.25 of the blur steps, while radius 0 gives 1 and the softest sprite. At
    // least step 1 is used, as step 0 is the sharp one.
    const float half = blur * 0.5f;
    const float q = half / (radius + half);
    const int steps = std::clamp(static_cast<int>(std::lround(q * ui::kRoundedBlurSteps)), 1,
                                 ui::kRoundedBlurSteps);
    const float sb = static_cast<float>(ui::kRoundedSpriteRadius);
    Slice9(out, Grow(shape, half, half), glm::vec4(radius + half), ui::RoundedSprite(steps),
           glm::vec4(sb), color);
}

void EmitImage(const Image& img, const UiSystem::Node& n, std::vector<UiQuad>& out) {
    const glm::vec4 color = Apply(n.tint, img.color());
    // Lengths without a direction, such as radius, spread, blur and borders, take the smaller
    // scale, so corners stay round when the two axes are scaled differently. A scale of (3, 1)
    // gives 1.
    const float unit = std::min(std::fabs(n.scale.x), std::fabs(n.scale.y));
    const float radius = img.cornerRadius() * unit;
    // Shadows go out before the image, which therefore covers them. The corner radius shapes just
    // the shadows; the image's own outline comes from its sprite.
    for (const UiShadow& sh : img.shadows) {
        const Rect shape =
            Grow(Rect{n.rect.x + sh.offset.x * n.scale.x, n.rect.y + sh.offset.y * n.scale.y,
                      n.rect.width, n.rect.height},
                 sh.spread * unit, sh.spread * unit);
        glm::vec4 c = sh.color * n.tint.mul;
        // Fades the shadow along with its image.
        c.a *= img.color().a;
        RoundedShape(out, shape, radius + sh.spread * unit, sh.blur * unit, c);
    }
    const Rect& r = n.rect;
    if (!img.sprite) {
        Quad(out, r.x, r.y, r.xMax(), r.yMax(), color, nullptr);
        return;
    }
    if (img.type == Image::Type::Sliced) {
        Slice9(out, r, img.border * img.borderScale * unit, img.sprite, img.border, color);
        return;
    }
    Rect d = r;
    if (img.preserveAspect && img.sprite->width > 0 && img.sprite->height > 0) {
        const float aspect = static_cast<float>(img.sprite->width) / img.sprite->height;
        // Fits the sprite inside the rectangle and centres it. A 200 x 100 sprite (aspect 2) in a
        // 300 x 100 rectangle becomes 200 wide and moves right by 50; in a 100 x 100 one it
        // becomes 50 high and moves up by 25.
        if (d.width / d.height > aspect) {
            const float w = d.height * aspect;
            d.x += (d.width - w) * 0.5f;
            d.width = w;
        } else {
            const float h = d.width / aspect;
            d.y += (d.height - h) * 0.5f;
            d.height = h;
        }
    }
    Quad(out, d.x, d.y, d.xMax(), d.yMax(), color, img.sprite);
}

struct Line {
    uint32_t from = 0, to = 0;  // code points [from, to) of the shaped text's buffer
    float width = 0.0f;         // em
};

float WidthOf(const Font& f, const std::vector<uint32_t>& cps, size_t from, size_t to) {
    float w = 0.0f;
    // Advance also gets the following code point, or 0 at the end of the range, so a line's width
    // does not depend on the word that wrapped. Shape moves its pen by the same rule; if the two
    // differed, centred and right-aligned lines would be off.
    for (size_t k = from; k < to; ++k) w += f.Advance(cps[k], k + 1 < to ? cps[k + 1] : 0);
    return w;
}

// Splits into lines at line breaks and, with a width (em) > 0, at spaces. The lines' code
// points go to `cps` back to back; `para` is scratch.
void BreakLines(const Font& f, const std::string& text, float maxWidth, std::vector<uint32_t>& para,
                std::vector<uint32_t>& cps, std::vector<Line>& lines) {
    para.clear();
    cps.clear();
    lines.clear();
    // Takes a range of `para` but stores one of `cps`, because `para` is emptied after each
    // paragraph. "ab", a line break and "cd" give the ranges [0, 2) and [2, 4).
    auto addLine = [&](size_t from, size_t to) {
        Line l;
        l.from = static_cast<uint32_t>(cps.size());
        cps.insert(cps.end(), para.begin() + long(from), para.begin() + long(to));
        l.to = static_cast<uint32_t>(cps.size());
        l.width = WidthOf(f, para, from, to);
        lines.push_back(l);
    };
    auto flush = [&]() {
        if (maxWidth <= 0.0f) {
            addLine(0, para.size());
            para.clear();
            return;
        }
        // With every letter and space 1 em wide and a limit of 5, "aa bb cc" takes "aa", then "aa
        // bb" at exactly 5, and stops at 8. The next line starts behind the space with "cc". An
        // empty paragraph still adds one empty line, so blank lines keep their height.
        size_t start = 0;
        while (true) {
            // Greedy: take words while the line fits (a long word goes alone).
            size_t end = start, lastFit = start;
            while (end < para.size()) {
                size_t wordEnd = end;
                while (wordEnd < para.size() && para[wordEnd] == ' ') ++wordEnd;
                while (wordEnd < para.size() && para[wordEnd] != ' ') ++wordEnd;
                // The first word of a line is taken without measuring, so each round moves forward
                // even if that word is too wide.
                if (lastFit > start && WidthOf(f, para, start, wordEnd) > maxWidth) break;
                lastFit = wordEnd;
                end = wordEnd;
            }
            // Spaces at the end of a line are cut before it is measured, as they would shift
            // centred and right-aligned text. Spaces at the start of a paragraph stay.
            size_t to = lastFit;
            while (to > start && para[to - 1] == ' ') --to;
            addLine(start, to);
            start = lastFit;
            while (start < para.size() && para[start] == ' ') ++start;
            if (start >= para.size()) break;
        }
        para.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = f.Printable(NextCodepoint(text, i));
        if (cp == '\n')
            flush();
        else if (cp != '\r')
            para.push_back(cp);
    }
    // Text after the last line break has no break to flush it. This call also guarantees at least
    // one line, which the block height in Shape depends on.
    flush();
}

}  // namespace

// Scratch of the shaping, shared by every label of the system: steady frames allocate
// nothing. (Not thread_local: a thread's first one waits for the dynamic linker's lock, which
// the frame thread holds for tens of milliseconds while the GL driver loads.)
struct UiSystem::ShapingScratch {
    std::vector<uint32_t> para, cps;
    std::vector<Line> lines;
};

UiSystem::UiSystem(Scene& scene) : scene_(scene) {}

UiSystem::~UiSystem() = default;

// A label's glyph quads without their colours, and everything they were shaped from.
struct UiSystem::ShapedText {
    // The inputs.
    std::string text;
    float fontSize = 0.0f, lineSpacing = 0.0f;
    Rect rect;
    Vector2 scale{0.0f}, shadowOffset{0.0f};
    TextAlign alignment = TextAlign::Center;
    bool bold = false, wrap = false, shrinkToFit = false, outline = false, shadow = false;
    const Font* font = nullptr;
    float pixelsPerEm = 0.0f;  // the atlas was chosen for this size
    const Font::Atlas* atlas = nullptr;
    const Bitmap* atlasImage = nullptr;
    uint64_t atlasUid = 0, atlasVersion = 0;
    // The output: quads in draw order, each with the pass that colours it (0 shadow,
    // 1 outline, 2 fill).
    std::vector<UiQuad> quads;
    std::vector<uint8_t> pass;

    // Colours are missing on purpose: a fading label keeps its quads and is just coloured anew. A
    // new Text field that Shape reads has to be stored there, compared here and added to
    // DescribeNode, or labels will show stale glyphs.
    bool Matches(const Text& t, const UiSystem::Node& n) const {
        return text == t.text() && fontSize == t.fontSize && lineSpacing == t.lineSpacing &&
               rect.x == n.rect.x && rect.y == n.rect.y && rect.width == n.rect.width &&
               rect.height == n.rect.height && scale == n.scale && shadowOffset == t.shadowOffset &&
               alignment == t.alignment && bold == t.bold && wrap == t.wrap &&
               shrinkToFit == t.shrinkToFit && outline == t.outline && shadow == t.shadow;
    }
    void Shape(const Text& t, const UiSystem::Node& n, Font& f, ShapingScratch& sc);
};

void UiSystem::ShapedText::Shape(const Text& t, const UiSystem::Node& n, Font& f,
                                 ShapingScratch& sc) {
    text = t.text();
    fontSize = t.fontSize;
    lineSpacing = t.lineSpacing;
    rect = n.rect;
    scale = n.scale;
    shadowOffset = t.shadowOffset;
    alignment = t.alignment;
    bold = t.bold;
    wrap = t.wrap;
    shrinkToFit = t.shrinkToFit;
    outline = t.outline;
    shadow = t.shadow;
    font = &f;
    quads.clear();
    pass.clear();
    // Stays null if the size or scale check below returns early. EmitText then takes the empty
    // result as current until one of the inputs changes.
    atlas = nullptr;

    const Rect& r = n.rect;
    const float sx = std::fabs(n.scale.x), sy = std::fabs(n.scale.y);
    float size = t.fontSize;
    if (!(size > 0.0f) || sx <= 0.0f || sy <= 0.0f) return;

    std::vector<Line>& lines = sc.lines;
    // Line breaking works in em, so the width is divided by the pixels per em: 200 px at font size
    // 20 and scale 1 is 10 em. Passing 0 turns wrapping off.
    BreakLines(f, t.text(), t.wrap ? r.width / (sx * size) : 0.0f, sc.para, sc.cps, lines);
    const std::vector<uint32_t>& cps = sc.cps;
    const float lineAdvance = f.lineHeight() * t.lineSpacing;
    auto blockHeight = [&]() {
        return f.ascent() + f.descent() + lineAdvance * float(lines.size() - 1);
    };
    // Shrinks the lines as already broken and does not wrap them again. A widest line of 10 em at
    // size 20 needs 200 px; in 150 px k is 0.75 and the size 15. Below a factor of 0.4 it stops
    // shrinking, and the text may then run over its rectangle.
    if (t.shrinkToFit) {
        float widest = 0.0f;
        for (const Line& l : lines) widest = std::max(widest, l.width);
        float k = 1.0f;
        if (widest * size * sx > r.width && widest > 0.0f) k = r.width / (widest * size * sx);
        if (blockHeight() * size * sy > r.height)
            k = std::min(k, r.height / (blockHeight() * size * sy));
        size *= std::max(0.4f, k);
    }
    const float ppx = size * sx, ppy = size * sy;  // pixels per em
    pixelsPerEm = ppy;
    const Font::Atlas& at = f.AtlasFor(ppy);
    atlas = &at;
    atlasImage = at.image.get();
    atlasUid = at.image ? at.image->uid : 0;
    atlasVersion = at.image ? at.image->version : 0;
    const ImagePtr& img = at.image;

    const int align = static_cast<int>(t.alignment);
    // Relies on the enum running row by row from the top left: value 5 gives column 2 and row 1,
    // the right edge at middle height.
    const int col = align % 3, row = align / 3;  // 0 left/top, 1 centre, 2 right/bottom
    const float blockH = blockHeight() * ppy;
    // y grows upwards, so `top` is the upper edge of the text block. In a rectangle from 0 to 100,
    // a block 40 high has its top at 100, 70 or 40 for the three rows.
    float top = r.yMax();
    if (row == 1) top = r.center().y + blockH * 0.5f;
    if (row == 2) top = r.y + blockH;
    const float baseline0 = top - f.ascent() * ppy;

    // Passes: shadow, outline, then fill, so no rim covers a neighbouring letter.
    auto shape = [&](int which) {
        for (size_t li = 0; li < lines.size(); ++li) {
            const Line& l = lines[li];
            float x = r.x;
            if (col == 1) x = r.center().x - l.width * ppx * 0.5f;
            if (col == 2) x = r.xMax() - l.width * ppx;
            float y = baseline0 - lineAdvance * ppy * static_cast<float>(li);
            // Lines start on whole pixels. The shadow's offset, given in em, is added after the
            // rounding, so its distance from the letters is kept exactly: 0.05 em at 40 px per em
            // is 2 px.
            x = std::round(x);
            y = std::round(y);
            if (which == 0) {
                x += t.shadowOffset.x * ppx;
                y += t.shadowOffset.y * ppy;
            }
            float pen = 0.0f;
            for (uint32_t k = l.from; k < l.to; ++k) {
                const uint32_t cp = cps[k];
                const Font::Glyph* g = at.Find(cp);
                if (g != nullptr && !g->empty) {
                    // The atlas holds a second picture of the glyph, displaced by (ou, ov), for
                    // the rim. The shadow of an outlined label uses it too, so that it is as wide
                    // as the outlined letters.
                    const bool useRim = which == 1 || (which == 0 && t.outline);
                    const float du = useRim ? g->ou : 0.0f, dv = useRim ? g->ov : 0.0f;
                    const size_t before = quads.size();
                    // Opaque here; the colour (and a fully transparent one) comes at emission.
                    Quad(quads, x + (pen + g->x0) * ppx, y + g->y0 * ppy, x + (pen + g->x1) * ppx,
                         y + g->y1 * ppy, glm::vec4(1.0f), img, g->u0 + du, g->v0 + dv, g->u1 + du,
                         g->v1 + dv);
                    // Quad may drop an empty glyph, and `pass` must keep one entry per quad
                    // because EmitText reads both by the same index.
                    if (quads.size() > before) pass.push_back(static_cast<uint8_t>(which));
                }
                // Also runs for spaces and for glyphs the atlas lacks, so the letters after them
                // keep their place.
                pen += f.Advance(cp, k + 1 < l.to ? cps[k + 1] : 0);
            }
        }
    };
    if (t.shadow) shape(0);
    if (t.outline) shape(1);
    shape(2);
}

void UiSystem::EmitText(const Text& t, const Node& n, std::vector<UiQuad>& out) {
    if (t.text().empty()) return;
    Font* font = Font::Get(t.bold);
    if (font == nullptr) return;
    // Kept per label address. Should a new label take over an old address, Matches compares the
    // contents and has it shaped again.
    std::unique_ptr<ShapedText>& slot = shaped_[&t];
    if (!slot) {
        slot = std::make_unique<ShapedText>();
        // Room for a label that gains a few digits later (scores, coin counts).
        slot->quads.reserve(64);
        slot->pass.reserve(64);
    }
    ShapedText& st = *slot;
    // The atlas may be baked again, or a better one may come: shape again then too.
    const bool fresh =
        st.font == font && st.Matches(t, n) &&
        (st.atlas == nullptr ||
         (&font->AtlasFor(st.pixelsPerEm) == st.atlas && st.atlas->image.get() == st.atlasImage &&
          (st.atlasImage == nullptr ||
           (st.atlasImage->uid == st.atlasUid && st.atlasImage->version == st.atlasVersion))));
    // The remembered image is read through its pointer only after the current atlas proved to hold
    // that same pointer. uid and version then tell a new image at a reused address, or a repainted
    // one, from the one the quads were made for.
    if (!fresh) {
        if (!scratch_) scratch_ = std::make_unique<ShapingScratch>();
        st.Shape(t, n, *font, *scratch_);
    }

    const glm::vec4 fill = Apply(n.tint, t.color());
    glm::vec4 rim = Apply(n.tint, t.outlineColor);
    // Outline and shadow fade with the text. The label's untinted alpha is used because Apply has
    // already multiplied the tint's in: text alpha 0.5, tint alpha 0.5 and an opaque outline give
    // 0.25, the same as the fill.
    rim.a *= t.color().a;
    glm::vec4 shade = Apply(n.tint, t.shadowColor);
    shade.a *= t.color().a;
    // The order has to match the pass numbers that Shape stores.
    const glm::vec4 colors[3] = {shade, rim, fill};
    for (size_t i = 0; i < st.quads.size(); ++i) {
        const glm::vec4& c = colors[st.pass[i]];
        if (c.a <= 0.0f) continue;
        out.push_back(st.quads[i]);
        out.back().color = c;
    }
}

void UiSystem::EmitNode(const Node& n, std::vector<UiQuad>& out) {
    // Components are drawn in the order they sit on the object, later ones on top.
    for (auto& c : n.obj->components()) {
        if (!c->enabled()) continue;
        if (c->kind() == ComponentKind::Image)
            EmitImage(*static_cast<const Image*>(c.get()), n, out);
        else if (c->kind() == ComponentKind::Text)
            EmitText(*static_cast<const Text*>(c.get()), n, out);
    }
}

namespace {

// Collects a node's inputs as plain numbers.
struct Inputs {
    std::vector<uint64_t>& v;
    void Add(uint64_t x) { v.push_back(x); }
    void Add(const void* p) { v.push_back(reinterpret_cast<uintptr_t>(p)); }
    void Add(float f) {
        uint32_t u;
        // Compares floats by their bits: a NaN equals itself and does not force a redraw every
        // frame, while 0 and -0 count as different, which costs one needless redraw.
        std::memcpy(&u, &f, sizeof(u));
        v.push_back(u);
    }
    void Add(Vector2 a) {
        Add(a.x);
        Add(a.y);
    }
    void Add(const glm::vec4& a) {
        for (int i = 0; i < 4; ++i) Add(a[i]);
    }
    void Add(const Rect& r) {
        Add(r.x);
        Add(r.y);
        Add(r.width);
        Add(r.height);
    }
};

}  // namespace

// Whatever EmitNode reads for a node has to be listed here; a value left out could change without
// the layer being drawn again. Addresses and the shadow count go in as well, so that lists of
// different make-up do not look alike.
void UiSystem::DescribeNode(const Node& n, std::vector<uint64_t>& out) {
    Inputs in{out};
    in.Add(n.obj);
    in.Add(n.rect);
    in.Add(n.scale);
    in.Add(n.tint.mul);
    in.Add(n.tint.grey);
    for (auto& c : n.obj->components()) {
        if (!c->enabled()) continue;
        if (c->kind() == ComponentKind::Image) {
            const auto& img = *static_cast<const Image*>(c.get());
            in.Add(&img);
            in.Add(img.color());
            in.Add(img.sprite.get());
            if (img.sprite) {
                // Another sprite may be allocated at the address of a freed one; the uid tells
                // them apart.
                in.Add(img.sprite->uid);
                in.Add(static_cast<uint64_t>(img.sprite->width) << 32 |
                       static_cast<uint32_t>(img.sprite->height));
            }
            in.Add(static_cast<uint64_t>(img.type) << 8 | (img.preserveAspect ? 1u : 0u));
            in.Add(img.border);
            in.Add(img.borderScale);
            in.Add(img.cornerRadius());
            in.Add(static_cast<uint64_t>(img.shadows.size()));
            for (const UiShadow& sh : img.shadows) {
                in.Add(sh.offset);
                in.Add(sh.blur);
                in.Add(sh.spread);
                in.Add(sh.color);
            }
        } else if (c->kind() == ComponentKind::Text) {
            const auto& t = *static_cast<const Text*>(c.get());
            in.Add(&t);
            in.Add(static_cast<uint64_t>(std::hash<std::string>{}(t.text())));
            in.Add(static_cast<uint64_t>(t.text().size()));
            in.Add(t.color());
            in.Add(t.outlineColor);
            in.Add(t.shadowColor);
            in.Add(t.fontSize);
            in.Add(t.lineSpacing);
            in.Add(t.shadowOffset);
            // The alignment sits above the low eight bits, clear of the five flags: alignment 4
            // with bold and shadow is 1024 + 16 + 1 = 1041.
            in.Add(static_cast<uint64_t>(t.alignment) << 8 | (t.bold ? 16u : 0u) |
                   (t.wrap ? 8u : 0u) | (t.shrinkToFit ? 4u : 0u) | (t.outline ? 2u : 0u) |
                   (t.shadow ? 1u : 0u));
            // The atlas the label would be drawn from now: a new or re-baked one redraws it.
            Font* font = t.text().empty() ? nullptr : Font::Get(t.bold);
            in.Add(font);
            auto it = shaped_.find(&t);
            // A label not shaped yet has no atlas to name. Its list grows by these numbers on the
            // following frame, so a new label's layer is emitted twice before it settles; the
            // second time its shaped quads are reused.
            if (font && it != shaped_.end() && it->second->atlas) {
                const Font::Atlas& a = font->AtlasFor(it->second->pixelsPerEm);
                in.Add(&a);
                in.Add(a.image.get());
                in.Add(a.image ? a.image->uid : 0);
                in.Add(a.image ? a.image->version : 0);
            }
        }
    }
}

void UiSystem::FillLayers() {
    drawPass_ = true;
    // Must come before the loop, which reads the nodes from `layout_`.
    Layout();
    drawPass_ = false;
    layerCount_ = 0;
    for (const CanvasNodes& cn : layout_) {
        if (cn.canvas == nullptr) continue;
        // Layers past the count keep their storage for the canvases that come back.
        if (layerCount_ == layers_.size()) {
            layers_.emplace_back();
            layers_.back().quads.reserve(512);  // a panel opening grows nothing
            layerInputs_.emplace_back();
        }
        // Slots go by position and not by canvas. If a canvas disappears, the later ones move down
        // a slot, their inputs no longer match, and their quads are made again.
        const size_t slot = layerCount_++;
        UiLayer& layer = layers_[slot];
        // Set on every call, ahead of the comparison, because these three are not among the
        // compared inputs.
        layer.sortOrder = cn.canvas->sortOrder;
        layer.camera = cn.canvas->renderMode == RenderMode::Camera ? cn.canvas->camera : nullptr;
        layer.layer = cn.canvas->gameObject().layer();
        inputs_.clear();
        for (const Node& n : cn.nodes) DescribeNode(n, inputs_);
        if (inputs_ == layerInputs_[slot]) continue;  // the quads already made still hold
        layer.quads.clear();
        for (const Node& n : cn.nodes) EmitNode(n, layer.quads);
        // Swapping keeps both buffers' storage in use, so a redraw need not allocate a new list.
        layerInputs_[slot].swap(inputs_);
    }
}

void UiSystem::BuildDrawLists(std::vector<UiLayer>& out) {
    FillLayers();
    // Copies the quads, so the caller's layers stay valid whatever this system does next.
    for (size_t i = 0; i < layerCount_; ++i) out.push_back(layers_[i]);
}

void UiSystem::AppendKeptLayers(std::vector<UiLayer>& out) {
    FillLayers();
    for (size_t i = 0; i < layerCount_; ++i) {
        const UiLayer& l = layers_[i];
        UiLayer view;
        view.sortOrder = l.sortOrder;
        view.camera = l.camera;
        view.layer = l.layer;
        // Points into `layers_` instead of copying. The pointer holds until the next FillLayers,
        // which may rewrite the quads or move the layers, so the caller has to be done with the
        // views by then.
        view.kept = &l.quads;
        out.push_back(std::move(view));
    }
}

void ui::AppendTextQuads(std::string_view text, Vector2 origin, float pixelsPerEm, glm::vec4 color,
                         std::vector<UiQuad>& out) {
    Font* font = Font::Get(false);
    if (font == nullptr || !(pixelsPerEm > 0.0f)) return;
    const Font::Atlas& atlas = font->AtlasFor(pixelsPerEm);
    // The origin is the left end of the baseline, rounded to whole pixels like a label's lines.
    // There is no wrapping or line breaking here: everything lands on one line.
    const float x = std::round(origin.x), y = std::round(origin.y);
    float pen = 0.0f;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = font->Printable(NextCodepoint(text, i));
        // NextCodepoint advances the index it is given, so looking ahead uses a copy and leaves
        // `i` on the next code point to draw.
        size_t j = i;
        const uint32_t next = j < text.size() ? font->Printable(NextCodepoint(text, j)) : 0;
        if (const Font::Glyph* g = atlas.Find(cp); g != nullptr && !g->empty)
            Quad(out, x + (pen + g->x0) * pixelsPerEm, y + g->y0 * pixelsPerEm,
                 x + (pen + g->x1) * pixelsPerEm, y + g->y1 * pixelsPerEm, color, atlas.image,
                 g->u0, g->v0, g->u1, g->v1);
        pen += font->Advance(cp, next);
    }
}

float ui::TextWidth(std::string_view text, float pixelsPerEm) {
    Font* font = Font::Get(false);
    // Measures with the same non-bold font AppendTextQuads draws with; without a font the width is
    // 0, matching the nothing that is drawn.
    return font ? font->MeasureWidth(text) * pixelsPerEm : 0.0f;
}

void BuildUiLayers(Scene& scene, std::vector<UiLayer>& out) {
    // Adds nothing for a scene without a UiSystem. Otherwise the added layers point into that
    // system's own quads and must not outlive it.
    if (auto* ui = scene.findSystem<UiSystem>()) ui->AppendKeptLayers(out);
}

}  // namespace rt
