// The quads of images and text labels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "common/same_bits.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace rt {

namespace {

glm::vec4 Apply(const UiSystem::Tint& t, glm::vec4 c) {
    if (t.grey > 0.0f) {
        const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
        c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(l), t.grey), c.a);
    }
    return c * t.mul;
}

void Quad(std::vector<UiQuad>& out, float x0, float y0, float x1, float y1, glm::vec4 color,
          const ImagePtr& img, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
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
    const float kx = b.x + b.z > r.width ? r.width / (b.x + b.z) : 1.0f;
    const float ky = b.y + b.w > r.height ? r.height / (b.y + b.w) : 1.0f;
    b.x *= kx;
    b.z *= kx;
    b.y *= ky;
    b.w *= ky;
    const float w = static_cast<float>(std::max(1, img->width));
    const float h = static_cast<float>(std::max(1, img->height));
    const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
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
    radius = std::clamp(radius, 0.0f, 0.5f * std::min(shape.width, shape.height));
    if (blur < 0.5f) {
        if (radius < 0.5f) {
            Quad(out, shape.x, shape.y, shape.xMax(), shape.yMax(), color, nullptr);
            return;
        }
        const float sb = static_cast<float>(ui::kRoundedSpriteRadius);
        Slice9(out, shape, glm::vec4(radius), ui::RoundedSprite(0), glm::vec4(sb), color);
        return;
    }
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
    const float unit = std::min(std::fabs(n.scale.x), std::fabs(n.scale.y));
    const float radius = img.cornerRadius() * unit;
    for (const UiShadow& sh : img.shadows) {
        const Rect shape =
            Grow(Rect{n.rect.x + sh.offset.x * n.scale.x, n.rect.y + sh.offset.y * n.scale.y,
                      n.rect.width, n.rect.height},
                 sh.spread * unit, sh.spread * unit);
        glm::vec4 c = sh.color * n.tint.mul;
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
    for (size_t k = from; k < to; ++k) w += f.Advance(cps[k], k + 1 < to ? cps[k + 1] : 0);
    return w;
}

// Splits into lines at line breaks and, with a width (em) > 0, at spaces. The lines' code
// points go to `cps` back to back, each one's advance in its line to `advances`; `para` is
// scratch.
void BreakLines(const Font& f, const std::string& text, float maxWidth, std::vector<uint32_t>& para,
                std::vector<uint32_t>& cps, std::vector<float>& advances,
                std::vector<Line>& lines) {
    para.clear();
    cps.clear();
    advances.clear();
    lines.clear();
    auto addLine = [&](size_t from, size_t to) {
        Line l;
        l.from = static_cast<uint32_t>(cps.size());
        cps.insert(cps.end(), para.begin() + long(from), para.begin() + long(to));
        l.to = static_cast<uint32_t>(cps.size());
        // Summed as WidthOf does.
        for (size_t k = from; k < to; ++k) {
            advances.push_back(f.Advance(para[k], k + 1 < to ? para[k + 1] : 0));
            l.width += advances.back();
        }
        lines.push_back(l);
    };
    auto flush = [&]() {
        if (maxWidth <= 0.0f) {
            addLine(0, para.size());
            para.clear();
            return;
        }
        size_t start = 0;
        while (true) {
            // Greedy: take words while the line fits (a long word goes alone).
            size_t end = start, lastFit = start;
            while (end < para.size()) {
                size_t wordEnd = end;
                while (wordEnd < para.size() && para[wordEnd] == ' ') ++wordEnd;
                while (wordEnd < para.size() && para[wordEnd] != ' ') ++wordEnd;
                if (lastFit > start && WidthOf(f, para, start, wordEnd) > maxWidth) break;
                lastFit = wordEnd;
                end = wordEnd;
            }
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
    flush();
}

// A label's own settings its glyphs are shaped from; the text by its stamp, so that keeping
// them copies no text.
struct TextSettings {
    uint64_t textStamp = 0;
    float fontSize = 0.0f, lineSpacing = 0.0f;
    Vector2 shadowOffset{0.0f};
    TextAlign alignment = TextAlign::Center;
    bool bold = false, wrap = false, shrinkToFit = false, outline = false, shadow = false;

    bool Matches(const Text& t) const {
        return SameBits(fontSize, t.fontSize) && SameBits(lineSpacing, t.lineSpacing) &&
               SameBits(shadowOffset, t.shadowOffset) && alignment == t.alignment &&
               bold == t.bold && wrap == t.wrap && shrinkToFit == t.shrinkToFit &&
               outline == t.outline && shadow == t.shadow && textStamp == t.textStamp();
    }
    void Take(const Text& t) {
        textStamp = t.textStamp();
        fontSize = t.fontSize;
        lineSpacing = t.lineSpacing;
        shadowOffset = t.shadowOffset;
        alignment = t.alignment;
        bold = t.bold;
        wrap = t.wrap;
        shrinkToFit = t.shrinkToFit;
        outline = t.outline;
        shadow = t.shadow;
    }
};

}  // namespace

// Scratch of the shaping, shared by every label of the system: steady frames allocate
// nothing. (Not thread_local: a thread's first one waits for the dynamic linker's lock, which
// the frame thread holds for tens of milliseconds while the GL driver loads.)
struct UiSystem::ShapingScratch {
    std::vector<uint32_t> para, cps;
    std::vector<float> advances;  // of `cps`
    std::vector<Line> lines;
};

// Room for a scene's canvases; their drawing storage is sized at the first drawing.
UiSystem::UiSystem(Scene& scene) : scene_(scene) {
    canvases_.reserve(16);
    sorted_.reserve(16);
}

UiSystem::~UiSystem() = default;

// A label's glyph quads without their colours, and everything they were shaped from.
struct UiSystem::ShapedText {
    // The inputs.
    TextSettings settings;
    Rect rect;
    Vector2 scale{0.0f};
    const Font* font = nullptr;
    float pixelsPerEm = 0.0f;  // the atlas was chosen for this size
    const Font::Atlas* atlas = nullptr;
    const Bitmap* atlasImage = nullptr;
    uint64_t atlasUid = 0, atlasVersion = 0;
    // The output: quads in draw order, each with the pass that colours it (0 shadow,
    // 1 outline, 2 fill).
    std::vector<UiQuad> quads;
    std::vector<uint8_t> pass;

    bool Matches(const Text& t, const UiSystem::Node& n) const {
        return SameBits(rect, n.rect) && SameBits(scale, n.scale) && settings.Matches(t);
    }
    void Shape(const Text& t, const UiSystem::Node& n, Font& f, ShapingScratch& sc);
};

std::unique_ptr<UiSystem::ShapedText> UiSystem::MakeShapedText() {
    auto st = std::make_unique<ShapedText>();
    // Room for a label that gains a few digits later (scores, coin counts).
    st->quads.reserve(64);
    st->pass.reserve(64);
    return st;
}

void UiSystem::ShapedText::Shape(const Text& t, const UiSystem::Node& n, Font& f,
                                 ShapingScratch& sc) {
    settings.Take(t);
    rect = n.rect;
    scale = n.scale;
    font = &f;
    quads.clear();
    pass.clear();
    atlas = nullptr;

    const Rect& r = n.rect;
    const float sx = std::fabs(n.scale.x), sy = std::fabs(n.scale.y);
    float size = t.fontSize;
    if (!(size > 0.0f) || sx <= 0.0f || sy <= 0.0f) return;

    std::vector<Line>& lines = sc.lines;
    BreakLines(f, t.text(), t.wrap ? r.width / (sx * size) : 0.0f, sc.para, sc.cps, sc.advances,
               lines);
    const std::vector<uint32_t>& cps = sc.cps;
    const std::vector<float>& advances = sc.advances;
    const float lineAdvance = f.lineHeight() * t.lineSpacing;
    auto blockHeight = [&]() {
        return f.ascent() + f.descent() + lineAdvance * float(lines.size() - 1);
    };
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
    const int col = align % 3, row = align / 3;  // 0 left/top, 1 centre, 2 right/bottom
    const float blockH = blockHeight() * ppy;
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
                    const bool useRim = which == 1 || (which == 0 && t.outline);
                    const float du = useRim ? g->ou : 0.0f, dv = useRim ? g->ov : 0.0f;
                    const size_t before = quads.size();
                    // Opaque here; the colour (and a fully transparent one) comes at emission.
                    Quad(quads, x + (pen + g->x0) * ppx, y + g->y0 * ppy, x + (pen + g->x1) * ppx,
                         y + g->y1 * ppy, glm::vec4(1.0f), img, g->u0 + du, g->v0 + dv, g->u1 + du,
                         g->v1 + dv);
                    if (quads.size() > before) pass.push_back(static_cast<uint8_t>(which));
                }
                pen += advances[k];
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
    std::unique_ptr<ShapedText>& slot = shaped_[&t];
    if (!slot) {
        if (spareShaped_.empty()) {
            slot = MakeShapedText();
        } else {
            slot = std::move(spareShaped_.back());
            spareShaped_.pop_back();
        }
    }
    ShapedText& st = *slot;
    // The atlas may be baked again, or a better one may come: shape again then too.
    const bool fresh =
        st.font == font && st.Matches(t, n) &&
        (st.atlas == nullptr ||
         (&font->AtlasFor(st.pixelsPerEm) == st.atlas && st.atlas->image.get() == st.atlasImage &&
          (st.atlasImage == nullptr ||
           (st.atlasImage->uid == st.atlasUid && st.atlasImage->version == st.atlasVersion))));
    if (!fresh) {
        if (!scratch_) scratch_ = std::make_unique<ShapingScratch>();
        st.Shape(t, n, *font, *scratch_);
    }

    const glm::vec4 fill = Apply(n.tint, t.color());
    glm::vec4 rim = Apply(n.tint, t.outlineColor);
    rim.a *= t.color().a;
    glm::vec4 shade = Apply(n.tint, t.shadowColor);
    shade.a *= t.color().a;
    const glm::vec4 colors[3] = {shade, rim, fill};
    for (size_t i = 0; i < st.quads.size(); ++i) {
        const glm::vec4& c = colors[st.pass[i]];
        if (c.a <= 0.0f) continue;
        out.push_back(st.quads[i]);
        out.back().color = c;
    }
}

void UiSystem::EmitNode(const Node& n, std::vector<UiQuad>& out) {
    for (auto& c : n.obj->components()) {
        if (!c->enabled()) continue;
        if (c->kind() == ComponentKind::Image)
            EmitImage(*static_cast<const Image*>(c.get()), n, out);
        else if (c->kind() == ComponentKind::Text)
            EmitText(*static_cast<const Text*>(c.get()), n, out);
    }
}

namespace {

// Shadows an image's key holds in place; an image with more is drawn again every frame.
constexpr size_t kKeptShadows = 4;

// What an image's quads are made from, besides its node.
struct ImageKey {
    glm::vec4 color{0.0f}, border{0.0f};
    float borderScale = 0.0f, radius = 0.0f;
    const Bitmap* sprite = nullptr;
    uint64_t spriteUid = 0;
    int spriteWidth = 0, spriteHeight = 0;
    Image::Type type = Image::Type::Simple;
    bool preserveAspect = false;
    size_t shadowCount = 0;
    std::array<UiShadow, kKeptShadows> shadows{};

    bool SameShadows(const std::vector<UiShadow>& s) const {
        return s.size() == shadowCount && s.size() <= kKeptShadows &&
               (s.empty() ||
                std::memcmp(shadows.data(), s.data(), s.size() * sizeof(UiShadow)) == 0);
    }

    // True when the image is as recorded; records it otherwise.
    bool Update(const Image& img) {
        const Bitmap* s = img.sprite.get();
        const uint64_t uid = s ? s->uid : 0;
        const int w = s ? s->width : 0, h = s ? s->height : 0;
        const float r = img.cornerRadius();
        if (SameBits(color, img.color()) && SameBits(border, img.border) &&
            SameBits(borderScale, img.borderScale) && SameBits(radius, r) && sprite == s &&
            spriteUid == uid && spriteWidth == w && spriteHeight == h && type == img.type &&
            preserveAspect == img.preserveAspect && SameShadows(img.shadows))
            return true;
        color = img.color();
        border = img.border;
        borderScale = img.borderScale;
        radius = r;
        sprite = s;
        spriteUid = uid;
        spriteWidth = w;
        spriteHeight = h;
        type = img.type;
        preserveAspect = img.preserveAspect;
        shadowCount = img.shadows.size();
        std::copy_n(img.shadows.begin(), std::min(shadowCount, kKeptShadows), shadows.begin());
        return false;
    }
};

// The atlas a label is drawn from: a new or re-baked one redraws it.
struct AtlasKey {
    const Font* font = nullptr;
    float pixelsPerEm = 0.0f;
    const Font::Atlas* atlas = nullptr;
    const Bitmap* image = nullptr;
    uint64_t uid = 0, version = 0;
    bool operator==(const AtlasKey&) const = default;
};

// What a label's quads are made from, besides its node and its atlas.
struct TextKey {
    TextSettings settings;
    glm::vec4 color{0.0f}, outlineColor{0.0f}, shadowColor{0.0f};

    bool Update(const Text& t) {
        if (SameBits(color, t.color()) && SameBits(outlineColor, t.outlineColor) &&
            SameBits(shadowColor, t.shadowColor) && settings.Matches(t))
            return true;
        settings.Take(t);
        color = t.color();
        outlineColor = t.outlineColor;
        shadowColor = t.shadowColor;
        return false;
    }
};

}  // namespace

struct UiSystem::KeptLayer {
    // One enabled image or label of a node, in component order.
    struct Look {
        const Component* component = nullptr;
        ComponentKind kind = ComponentKind::Other;
        ImageKey image;
        TextKey text;
        AtlasKey atlas;
        const ShapedText* shaped = nullptr;  // the label's; the system keeps them all its life
    };
    struct KeptNode {
        const GameObject* obj = nullptr;
        Rect rect;
        Vector2 scale{0.0f};
        Tint tint;
        std::vector<Look> looks;
        size_t first = 0, count = 0;  // its run of the layer's quads

        // glm's vectors do not say they cannot throw; without this a growing list would copy
        // every node's looks instead of moving them.
        KeptNode() = default;
        KeptNode(const KeptNode&) = default;
        KeptNode(KeptNode&&) noexcept = default;
        KeptNode& operator=(const KeptNode&) = default;
        KeptNode& operator=(KeptNode&&) noexcept = default;
    };
    static_assert(std::is_nothrow_move_constructible_v<KeptNode>);

    const Canvas* canvas = nullptr;
    // Nodes past `used` keep their storage for the nodes that come back.
    std::vector<KeptNode> nodes;
    size_t used = 0;

    // Room for `count` nodes of up to `looks` images and labels each.
    void Reserve(size_t count, size_t looks) {
        if (nodes.size() < count) nodes.resize(count);
        for (KeptNode& k : nodes) k.looks.reserve(looks);
    }

    // `was` is the label's key before: a face bakes the atlas of a size once, so the same face
    // and size find the same atlas.
    static AtlasKey AtlasOf(UiSystem& ui, const Text& t, const ShapedText*& shaped,
                            const AtlasKey& was) {
        AtlasKey k;
        k.font = t.text().empty() ? nullptr : Font::Get(t.bold);
        if (k.font == nullptr) return k;
        if (shaped == nullptr) {
            auto it = ui.shaped_.find(&t);
            if (it != ui.shaped_.end()) shaped = it->second.get();
        }
        if (shaped == nullptr || shaped->atlas == nullptr) return k;
        k.pixelsPerEm = shaped->pixelsPerEm;
        if (was.atlas != nullptr && was.font == k.font && SameBits(was.pixelsPerEm, k.pixelsPerEm))
            k.atlas = was.atlas;
        else
            k.atlas = &const_cast<Font*>(k.font)->AtlasFor(k.pixelsPerEm);
        k.image = k.atlas->image.get();
        k.uid = k.image ? k.image->uid : 0;
        k.version = k.image ? k.image->version : 0;
        return k;
    }

    // True when the node's quads still hold; records its inputs otherwise.
    static bool Update(UiSystem& ui, KeptNode& k, const Node& n) {
        bool same = k.obj == n.obj && SameBits(k.rect, n.rect) && SameBits(k.scale, n.scale) &&
                    SameBits(k.tint, n.tint);
        if (!same) {
            k.obj = n.obj;
            k.rect = n.rect;
            k.scale = n.scale;
            k.tint = n.tint;
        }
        size_t count = 0;
        for (auto& c : n.obj->components()) {
            const ComponentKind kind = c->kind();
            if ((kind != ComponentKind::Image && kind != ComponentKind::Text) || !c->enabled())
                continue;
            if (count == k.looks.size()) k.looks.emplace_back();
            Look& l = k.looks[count++];
            if (l.component != c.get() || l.kind != kind) {
                l.component = c.get();
                l.kind = kind;
                l.shaped = nullptr;
                same = false;
            }
            if (kind == ComponentKind::Image) {
                same = l.image.Update(*static_cast<const Image*>(c.get())) && same;
            } else {
                const Text& t = *static_cast<const Text*>(c.get());
                same = l.text.Update(t) && same;
                const AtlasKey a = AtlasOf(ui, t, l.shaped, l.atlas);
                if (!(a == l.atlas)) {
                    l.atlas = a;
                    same = false;
                }
            }
        }
        if (count != k.looks.size()) {
            k.looks.resize(count);
            same = false;
        }
        return same;
    }

    // After drawing: the atlases the labels were drawn from.
    static void Settle(UiSystem& ui, KeptNode& k) {
        for (Look& l : k.looks)
            if (l.kind == ComponentKind::Text)
                l.atlas = AtlasOf(ui, *static_cast<const Text*>(l.component), l.shaped, l.atlas);
    }

    void Refresh(UiSystem& ui, const CanvasNodes& cn, std::vector<UiQuad>& quads) {
        if (canvas == cn.canvas && used == cn.nodes.size() && RefreshChanged(ui, cn, quads)) return;
        // Another set of nodes: every quad anew.
        canvas = cn.canvas;
        used = cn.nodes.size();
        if (nodes.size() < used) nodes.resize(used);
        quads.clear();
        for (size_t i = 0; i < used; ++i) {
            KeptNode& k = nodes[i];
            Update(ui, k, cn.nodes[i]);
            k.first = quads.size();
            ui.EmitNode(cn.nodes[i], quads);
            k.count = quads.size() - k.first;
            Settle(ui, k);
        }
    }

    // The same nodes: only the changed ones draw again, in place of their old quads. False
    // at a node that is another object (the quads are then made anew).
    bool RefreshChanged(UiSystem& ui, const CanvasNodes& cn, std::vector<UiQuad>& quads) {
        std::vector<UiQuad>& fresh = ui.nodeQuads_;
        size_t shift = 0;  // wraps around for a shrinking run, as unsigned sums do
        for (size_t i = 0; i < used; ++i) {
            KeptNode& k = nodes[i];
            if (k.obj != cn.nodes[i].obj) return false;
            k.first += shift;
            if (Update(ui, k, cn.nodes[i])) continue;
            fresh.clear();
            ui.EmitNode(cn.nodes[i], fresh);
            const auto at = quads.begin() + static_cast<std::ptrdiff_t>(k.first);
            const auto common = static_cast<std::ptrdiff_t>(std::min(fresh.size(), k.count));
            if (fresh.size() < k.count)
                quads.erase(at + common, at + static_cast<std::ptrdiff_t>(k.count));
            else if (fresh.size() > k.count)
                quads.insert(at + common, fresh.begin() + common, fresh.end());
            std::copy_n(fresh.begin(), common,
                        quads.begin() + static_cast<std::ptrdiff_t>(k.first));
            shift += fresh.size() - k.count;
            k.count = fresh.size();
            Settle(ui, k);
        }
        return true;
    }
};

void UiSystem::AddLayer() {
    layers_.emplace_back();
    layers_.back().quads.reserve(512);
    kept_.push_back(std::make_unique<KeptLayer>());
}

namespace {
// Room beyond what the scene's canvases hold when first drawn: objects made in play.
size_t WithHeadroom(size_t n) {
    return n + n / 4 + 16;
}
// Labels made in play that find their entry ready.
constexpr size_t kSpareLabels = 16;
}  // namespace

void UiSystem::MakeRoom() {
    if (roomMade_) return;
    roomMade_ = true;
    const Room room = WalkEveryCanvas();
    // Any canvas may come to any layer: each gets room for the largest. One more layer for
    // the advertisement overlay's canvas.
    const size_t canvases = room.canvases + 1;
    const size_t nodes = WithHeadroom(room.nodes);
    if (layout_.size() < canvases) layout_.resize(canvases);
    for (CanvasNodes& l : layout_) l.nodes.reserve(nodes);
    while (layers_.size() < canvases) AddLayer();
    for (size_t i = 0; i < layers_.size(); ++i) {
        layers_[i].quads.reserve(WithHeadroom(room.quads));
        kept_[i]->Reserve(nodes, room.looksPerNode);
    }
    nodeQuads_.reserve(WithHeadroom(room.quadsPerNode));
    shaped_.reserve(WithHeadroom(shaped_.size()));
    // Panels pop in with tweens: the scene's tween system is made now, not at the first one.
    scene_.system<TweenSystem>();
    while (spareShaped_.size() < kSpareLabels) spareShaped_.push_back(MakeShapedText());
}

void UiSystem::FillLayers() {
    // The first drawing makes room for every panel the scene may show, so that none grows
    // the storage when it first opens.
    MakeRoom();
    drawPass_ = true;
    Layout();
    drawPass_ = false;
    layerCount_ = 0;
    for (const CanvasNodes& cn : layout_) {
        if (cn.canvas == nullptr) continue;
        // Layers past the count keep their storage for the canvases that come back.
        if (layerCount_ == layers_.size()) AddLayer();
        const size_t slot = layerCount_++;
        UiLayer& layer = layers_[slot];
        layer.sortOrder = cn.canvas->sortOrder;
        layer.camera = cn.canvas->renderMode == RenderMode::Camera ? cn.canvas->camera : nullptr;
        layer.layer = cn.canvas->gameObject().layer();
        kept_[slot]->Refresh(*this, cn, layer.quads);
    }
}

void UiSystem::BuildDrawLists(std::vector<UiLayer>& out) {
    FillLayers();
    for (size_t i = 0; i < layerCount_; ++i) out.push_back(layers_[i]);
    AppendFocusRing(out, false);
}

void UiSystem::AppendKeptLayers(std::vector<UiLayer>& out) {
    FillLayers();
    for (size_t i = 0; i < layerCount_; ++i) {
        const UiLayer& l = layers_[i];
        UiLayer view;
        view.sortOrder = l.sortOrder;
        view.camera = l.camera;
        view.layer = l.layer;
        view.kept = &l.quads;
        out.push_back(std::move(view));
    }
    AppendFocusRing(out, true);
}

void ui::AppendTextQuads(std::string_view text, Vector2 origin, float pixelsPerEm, glm::vec4 color,
                         std::vector<UiQuad>& out) {
    Font* font = Font::Get(false);
    if (font == nullptr || !(pixelsPerEm > 0.0f)) return;
    const Font::Atlas& atlas = font->AtlasFor(pixelsPerEm);
    const float x = std::round(origin.x), y = std::round(origin.y);
    float pen = 0.0f;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = font->Printable(NextCodepoint(text, i));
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
    return font ? font->MeasureWidth(text) * pixelsPerEm : 0.0f;
}

void BuildUiLayers(Scene& scene, std::vector<UiLayer>& out) {
    if (auto* ui = scene.findSystem<UiSystem>()) ui->AppendKeptLayers(out);
}

}  // namespace rt
