// The quads of images and text labels.
#include <algorithm>
#include <cmath>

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
    std::vector<uint32_t> cps;
    float width = 0.0f;  // em
};

float WidthOf(const Font& f, const std::vector<uint32_t>& cps, size_t from, size_t to) {
    float w = 0.0f;
    for (size_t k = from; k < to; ++k) w += f.Advance(cps[k], k + 1 < to ? cps[k + 1] : 0);
    return w;
}

// Splits into lines at line breaks and, with a width (em) > 0, at spaces.
void BreakLines(const Font& f, const std::string& text, float maxWidth, std::vector<Line>& lines) {
    std::vector<uint32_t> para;
    auto flush = [&]() {
        if (maxWidth <= 0.0f) {
            lines.push_back(Line{para, WidthOf(f, para, 0, para.size())});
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
            Line l;
            l.cps.assign(para.begin() + long(start), para.begin() + long(lastFit));
            while (!l.cps.empty() && l.cps.back() == ' ') l.cps.pop_back();
            l.width = WidthOf(f, l.cps, 0, l.cps.size());
            lines.push_back(std::move(l));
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

void EmitText(const Text& t, const UiSystem::Node& n, std::vector<UiQuad>& out) {
    if (t.text().empty()) return;
    Font* font = Font::Get(t.bold);
    if (font == nullptr) return;
    const Rect& r = n.rect;
    const float sx = std::fabs(n.scale.x), sy = std::fabs(n.scale.y);
    float size = t.fontSize;
    if (!(size > 0.0f) || sx <= 0.0f || sy <= 0.0f) return;

    std::vector<Line> lines;
    BreakLines(*font, t.text(), t.wrap ? r.width / (sx * size) : 0.0f, lines);
    const float lineAdvance = font->lineHeight() * t.lineSpacing;
    auto blockHeight = [&]() {
        return font->ascent() + font->descent() + lineAdvance * float(lines.size() - 1);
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
    const Font::Atlas& atlas = font->AtlasFor(ppy);
    const ImagePtr& img = atlas.image;

    const int align = static_cast<int>(t.alignment);
    const int col = align % 3, row = align / 3;  // 0 left/top, 1 centre, 2 right/bottom
    const float blockH = blockHeight() * ppy;
    float top = r.yMax();
    if (row == 1) top = r.center().y + blockH * 0.5f;
    if (row == 2) top = r.y + blockH;
    const float baseline0 = top - font->ascent() * ppy;

    const glm::vec4 fill = Apply(n.tint, t.color());
    glm::vec4 rim = Apply(n.tint, t.outlineColor);
    rim.a *= t.color().a;
    glm::vec4 shade = Apply(n.tint, t.shadowColor);
    shade.a *= t.color().a;

    // Passes: shadow, outline, then fill, so no rim covers a neighbouring letter.
    auto pass = [&](int which) {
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
            for (size_t k = 0; k < l.cps.size(); ++k) {
                const uint32_t cp = l.cps[k];
                const Font::Glyph* g = atlas.Find(cp);
                if (g != nullptr && !g->empty) {
                    const bool useRim = which == 1 || (which == 0 && t.outline);
                    const float du = useRim ? g->ou : 0.0f, dv = useRim ? g->ov : 0.0f;
                    const glm::vec4 c = which == 0 ? shade : which == 1 ? rim : fill;
                    Quad(out, x + (pen + g->x0) * ppx, y + g->y0 * ppy, x + (pen + g->x1) * ppx,
                         y + g->y1 * ppy, c, img, g->u0 + du, g->v0 + dv, g->u1 + du, g->v1 + dv);
                }
                pen += font->Advance(cp, k + 1 < l.cps.size() ? l.cps[k + 1] : 0);
            }
        }
    };
    if (t.shadow) pass(0);
    if (t.outline) pass(1);
    pass(2);
}

}  // namespace

void UiSystem::EmitNode(const Node& n, std::vector<UiQuad>& out) const {
    for (auto& c : n.obj->components()) {
        if (!c->enabled()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get()))
            EmitImage(*img, n, out);
        else if (auto* txt = dynamic_cast<const Text*>(c.get()))
            EmitText(*txt, n, out);
    }
}

void UiSystem::BuildDrawLists(std::vector<UiLayer>& out) {
    drawPass_ = true;
    Layout();
    drawPass_ = false;
    for (const CanvasNodes& cn : layout_) {
        if (cn.canvas == nullptr) continue;
        UiLayer layer;
        layer.sortOrder = cn.canvas->sortOrder;
        layer.camera = cn.canvas->renderMode == RenderMode::Camera ? cn.canvas->camera : nullptr;
        layer.layer = cn.canvas->gameObject().layer();
        for (const Node& n : cn.nodes) EmitNode(n, layer.quads);
        out.push_back(std::move(layer));
    }
}

void BuildUiLayers(Scene& scene, std::vector<UiLayer>& out) {
    if (auto* ui = scene.findSystem<UiSystem>()) ui->BuildDrawLists(out);
}

}  // namespace rt
