// Font files and their baked atlases.
#include <stb/stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "common/text_file.h"
#include "engine/ui/font_check.h"
#include "platform/assets.h"
#include "platform/ui.h"

namespace rt {

uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

namespace {

// What the atlases hold: printable ASCII and a few symbols the game's labels use. The browser
// build packs the fonts cut down to these (web/web.cmake's WEB_GLYPHS): keep the two alike.
std::vector<uint32_t> GlyphSet() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c :
         {0x00A9u, 0x00AEu, 0x00B0u, 0x00B1u, 0x00D7u, 0x00F7u, 0x00A3u, 0x20ACu, 0x2022u, 0x2026u,
          0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2665u, 0x2713u})
        cps.push_back(c);
    std::sort(cps.begin(), cps.end());
    return cps;
}

constexpr int kBakedSizes[] = {16, 24, 32, 48, 64, 96, 128};

// best[x] = the least of sq[x + dx] + dx^2 for |dx| <= edge; `sq` readable `edge` past both
// ends, `wide` a multiple of 8 (blocks of 8 become vector steps).
void NearestAlongRow(int* __restrict best, const int* __restrict sq, int wide, int edge) {
    std::copy(sq, sq + wide, best);
    for (int dx = 1; dx <= edge; ++dx) {
        const int dd = dx * dx;
        for (int x = 0; x < wide; x += 8)
            for (int k = x; k < x + 8; ++k)
                best[k] = std::min(best[k], std::min(sq[k - dx], sq[k + dx]) + dd);
    }
}

// Outline coverage: the glyph grown by `radius` pixels, anti-aliased by the distance to the
// nearest covered pixel (coverage >= 128). Past radius + 1 the outline is clear, so distances
// are only found that far: `reach` pixels and beyond all count as `reach`, which keeps the
// nearer ones exact and lets every pass run along rows of plain numbers.
void OutlineOf(const std::vector<uint8_t>& cov, int w, int h, float radius,
               std::vector<uint8_t>& out) {
    const int reach = static_cast<int>(std::ceil(radius)) + 2;
    // The outline's coverage for each squared distance that can come out.
    std::vector<uint8_t> alpha(static_cast<size_t>(reach * reach + 1));
    for (size_t d2 = 0; d2 < alpha.size(); ++d2) {
        const double a = std::clamp(radius + 1.0 - std::sqrt(static_cast<double>(d2)), 0.0, 1.0);
        alpha[d2] = static_cast<uint8_t>(static_cast<int>(a * 255.0 + 0.5));
    }
    // Up and down the columns: the distance to the nearest covered pixel in the column.
    std::vector<int> col(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* c = &cov[size_t(y * w)];
        int* g = &col[size_t(y * w)];
        const int* above = y > 0 ? g - w : nullptr;
        for (int x = 0; x < w; ++x)
            g[x] = c[x] >= 128 ? 0 : above ? std::min(above[x] + 1, reach) : reach;
    }
    std::vector<int> rowNear(size_t(h), reach);  // the least column distance of the row
    for (int y = h - 1; y >= 0; --y) {
        int* g = &col[size_t(y * w)];
        if (y + 1 < h)
            for (int x = 0; x < w; ++x) g[x] = std::min(g[x], g[x + w] + 1);
        for (int x = 0; x < w; ++x) rowNear[size_t(y)] = std::min(rowNear[size_t(y)], g[x]);
    }
    // Along the rows: the least of dx^2 + column distance^2 within reach on either side.
    const int edge = reach - 1;
    const int wide = (w + 7) / 8 * 8;
    std::vector<int> sq(static_cast<size_t>(wide + 2 * edge));
    std::vector<int> best(static_cast<size_t>(wide));
    out.resize(size_t(w * h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* c = &cov[size_t(y * w)];
        uint8_t* o = &out[size_t(y * w)];
        if (rowNear[size_t(y)] >= reach) {  // nothing within reach of this row
            std::copy(c, c + w, o);
            continue;
        }
        const int* g = &col[size_t(y * w)];
        std::fill(sq.begin(), sq.end(), reach * reach);
        for (int x = 0; x < w; ++x) sq[size_t(x + edge)] = g[x] * g[x];
        NearestAlongRow(best.data(), sq.data() + edge, wide, edge);
        for (int x = 0; x < w; ++x) o[x] = std::max(c[x], alpha[size_t(best[size_t(x)])]);
    }
}

}  // namespace

struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float emScale = 1.0f;  // font units to em
    int asciiGlyph[128] = {};
    std::mutex mu;
    std::vector<std::unique_ptr<Atlas>> atlases;
    // By baked size, once made: labels look their atlas up every frame without the lock.
    std::atomic<const Atlas*> bySize[std::size(kBakedSizes)] = {};

    // A character map may name glyphs the font does not have: those count as missing.
    int GlyphIndex(uint32_t cp) const {
        if (cp < 128) return asciiGlyph[cp];
        const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        return g < info.numGlyphs ? g : 0;
    }
    std::unique_ptr<Atlas> Bake(int px) const;
};

std::unique_ptr<Font::Atlas> Font::Impl::Bake(int px) const {
    struct Item {
        uint32_t cp;
        int glyph;
        int ix0, iy0, w, h;
        int slotW, slotH;
        int sx = 0, sy = 0;
    };
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px));
    const float radius = kOutlineEm * static_cast<float>(px);
    const int pad = static_cast<int>(std::ceil(radius)) + 2;
    std::vector<Item> items;
    for (uint32_t cp : GlyphSet()) {
        const int g = GlyphIndex(cp);
        if (g == 0) continue;  // not in this face
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(&info, g, scale, scale, &x0, &y0, &x1, &y1);
        Item it{cp, g, x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0), 0, 0};
        if (it.w > 0 && it.h > 0) {
            it.slotW = it.w + 2 * pad;
            it.slotH = it.h + 2 * pad;
        }
        items.push_back(it);
    }
    // Shelf packing, tallest first; each glyph takes a fill slot and an outline slot.
    double area = 0.0;
    for (const Item& it : items) area += 2.0 * it.slotW * it.slotH;
    int width = 256;
    while (width < 4096 && double(width) * width < area * 1.2) width *= 2;
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].slotH > items[b].slotH; });
    int x = 0, y = 0, shelf = 0;
    for (size_t i : order) {
        Item& it = items[i];
        if (it.slotW == 0) continue;
        if (x + 2 * it.slotW > width) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        it.sx = x;
        it.sy = y;
        x += 2 * it.slotW;
        shelf = std::max(shelf, it.slotH);
    }
    const int height = std::max(4, (y + shelf + 3) / 4 * 4);

    auto atlas = std::make_unique<Atlas>();
    atlas->pixelSize = px;
    auto img = std::make_shared<Bitmap>();
    img->name = "font" + std::to_string(px);
    img->width = width;
    img->height = height;
    img->coverage.assign(size_t(width) * size_t(height), 0);
    uint8_t* pixels = img->coverage.data();  // byte stores through the vector reload its data

    std::vector<uint8_t> cov, outline;
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const float fpx = static_cast<float>(px);
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.cp < b.cp; });
    for (const Item& it : items) {
        Glyph gl{};
        gl.empty = it.slotW == 0;
        if (!gl.empty) {
            cov.assign(size_t(it.slotW * it.slotH), 0);
            stbtt_MakeGlyphBitmap(&info, &cov[size_t(pad * it.slotW + pad)], it.w, it.h, it.slotW,
                                  scale, scale, it.glyph);
            OutlineOf(cov, it.slotW, it.slotH, radius, outline);
            for (int r = 0; r < it.slotH; ++r) {
                uint8_t* fill = pixels + size_t(it.sy + r) * size_t(width) + size_t(it.sx);
                uint8_t* rim = fill + size_t(it.slotW);
                const uint8_t* c = &cov[size_t(r * it.slotW)];
                const uint8_t* o = &outline[size_t(r * it.slotW)];
                for (int k = 0; k < it.slotW; ++k) {
                    fill[k] = c[k];
                    rim[k] = o[k];
                }
            }
            gl.x0 = static_cast<float>(it.ix0 - pad) / fpx;
            gl.x1 = static_cast<float>(it.ix0 + it.w + pad) / fpx;
            gl.y1 = -static_cast<float>(it.iy0 - pad) / fpx;
            gl.y0 = -static_cast<float>(it.iy0 + it.h + pad) / fpx;
            gl.u0 = static_cast<float>(it.sx) / fw;
            gl.u1 = static_cast<float>(it.sx + it.slotW) / fw;
            gl.v0 = static_cast<float>(it.sy) / fh;
            gl.v1 = static_cast<float>(it.sy + it.slotH) / fh;
            gl.ou = static_cast<float>(it.slotW) / fw;
            gl.ov = 0.0f;
        }
        atlas->codepoints.push_back(it.cp);
        atlas->glyphs.push_back(gl);
    }
    atlas->image = std::move(img);
    return atlas;
}

const Font::Glyph* Font::Atlas::Find(uint32_t cp) const {
    auto it = std::lower_bound(codepoints.begin(), codepoints.end(), cp);
    if (it == codepoints.end() || *it != cp) return nullptr;
    return &glyphs[size_t(it - codepoints.begin())];
}

Font::~Font() = default;

float Font::Advance(uint32_t cp, uint32_t next) const {
    const int g = impl_->GlyphIndex(cp);
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, g, &adv, &lsb);
    float a = static_cast<float>(adv);
    if (next != 0) {
        const int g2 = impl_->GlyphIndex(next);
        a += static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, g, g2));
    }
    return a * impl_->emScale;
}

float Font::MeasureWidth(std::string_view s) const {
    std::vector<uint32_t> cps;
    for (size_t i = 0; i < s.size();) cps.push_back(Printable(NextCodepoint(s, i)));
    float best = 0.0f, line = 0.0f;
    for (size_t k = 0; k < cps.size(); ++k) {
        if (cps[k] == '\n') {
            best = std::max(best, line);
            line = 0.0f;
            continue;
        }
        const uint32_t next = k + 1 < cps.size() && cps[k + 1] != '\n' ? cps[k + 1] : 0;
        line += Advance(cps[k], next);
    }
    return std::max(best, line);
}

uint32_t Font::Printable(uint32_t cp) const {
    if (cp == '\n') return cp;
    static const std::vector<uint32_t> set = GlyphSet();
    if (!std::binary_search(set.begin(), set.end(), cp) || impl_->GlyphIndex(cp) == 0) return '?';
    return cp;
}

const Font::Atlas& Font::AtlasFor(float ppem) {
    size_t size = std::size(kBakedSizes) - 1;
    for (size_t i = 0; i < std::size(kBakedSizes); ++i)
        if (static_cast<float>(kBakedSizes[i]) >= ppem * 0.95f) {
            size = i;
            break;
        }
    if (const Atlas* made = impl_->bySize[size].load(std::memory_order_acquire)) return *made;
    const int px = kBakedSizes[size];
    std::lock_guard<std::mutex> lock(impl_->mu);
    for (auto& a : impl_->atlases)
        if (a->pixelSize == px) return *a;
    impl_->atlases.push_back(impl_->Bake(px));
    impl_->bySize[size].store(impl_->atlases.back().get(), std::memory_order_release);
    return *impl_->atlases.back();
}

// ---- the library of loaded faces ----

struct FontLibrary {
    std::mutex mu;
    std::vector<std::string> dirs;  // empty: the usual ones
    std::unique_ptr<Font> faces[2];
    bool tried[2] = {false, false};
    std::vector<std::unique_ptr<Font>> retired;  // replaced faces stay valid for callers

    static FontLibrary& Get() {
        static FontLibrary lib;
        return lib;
    }

    // Adds the files of that name in the folders not found yet: at the usual places in them,
    // or (`deep`) anywhere a few levels down.
    static void FindFiles(const std::vector<std::string>& dirs, const std::string& file, bool deep,
                          std::vector<std::string>& found) {
        namespace fs = std::filesystem;
        std::error_code ec;
        auto add = [&](const fs::path& p) {
            std::string s = p.lexically_normal().string();
            if (std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
        };
        if (!deep) {
            for (const std::string& d : dirs) {
                if (d.empty()) continue;
                for (const char* sub : {"", "dejavu", "truetype/dejavu", "TTF", "truetype"}) {
                    fs::path p = fs::path(d) / sub / file;
                    if (fs::is_regular_file(p, ec)) add(p);
                }
            }
            return;
        }
        for (const std::string& d : dirs) {
            if (d.empty() || !fs::is_directory(d, ec)) continue;
            int seen = 0;
            fs::recursive_directory_iterator it(d, fs::directory_options::skip_permission_denied,
                                                ec);
            for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (++seen > 20000) break;
                if (it.depth() > 3) {
                    it.disable_recursion_pending();
                    continue;
                }
                if (it->path().filename() == file && it->is_regular_file(ec)) add(it->path());
            }
            ec.clear();
        }
    }

    // Fonts larger than this are no font the game ships or looks for.
    static constexpr size_t kMaxFontBytes = size_t{64} << 20;

    static std::unique_ptr<Font> Load(const std::string& path, std::string* problem) {
        text_file::FileText file = text_file::ReadRegularFile(path, kMaxFontBytes);
        if (!file.ok) {
            *problem = file.problem;
            return nullptr;
        }
        std::vector<unsigned char> data(file.text.begin(), file.text.end());
        file.text = std::string();
        // The rasterizer trusts every offset in the file: check them all first.
        if (!detail::CheckFont(data, problem)) return nullptr;
        *problem = "not a font the rasterizer reads";
        const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
        if (offset < 0) return nullptr;
        std::unique_ptr<Font> f(new Font());
        f->impl_ = std::make_unique<Font::Impl>();
        f->impl_->data = std::move(data);
        Font::Impl& im = *f->impl_;
        if (!stbtt_InitFont(&im.info, im.data.data(), offset)) return nullptr;
        im.emScale = stbtt_ScaleForMappingEmToPixels(&im.info, 1.0f);
        if (!(im.emScale > 0.0f)) return nullptr;
        int asc = 0, desc = 0, gap = 0;
        stbtt_GetFontVMetrics(&im.info, &asc, &desc, &gap);
        f->ascent_ = static_cast<float>(asc) * im.emScale;
        f->descent_ = static_cast<float>(-desc) * im.emScale;
        f->lineGap_ = static_cast<float>(gap) * im.emScale;
        for (int c = 0; c < 128; ++c) {
            const int g = stbtt_FindGlyphIndex(&im.info, c);
            im.asciiGlyph[c] = g < im.info.numGlyphs ? g : 0;
        }
        f->path_ = path;
        problem->clear();
        return f;
    }

    std::string problem[2];  // why a face is missing ("" when loaded or not yet looked for)
    bool told[2] = {false, false};
    std::atomic<Font*> settled[2] = {};  // what Get(bold) gives, once known; null: ask again

    // Get's answer, with its one-time notes (under mu).
    Font* Pick(bool bold);

    Font* Face(int bold) {
        if (!tried[bold]) {
            tried[bold] = true;
            const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
            const std::vector<std::string> searched = dirs.empty() ? Font::SearchDirs() : dirs;
            problem[bold] = std::string(file) + " not found in the font folders";
            // The usual places first; the folders are searched through only when none serves.
            std::vector<std::string> paths;
            size_t next = 0;
            for (bool deep : {false, true}) {
                FindFiles(searched, file, deep, paths);
                for (; next < paths.size(); ++next) {
                    const std::string& path = paths[next];
                    std::string why;
                    faces[bold] = Load(path, &why);
                    if (faces[bold]) break;
                    // One line for each bad file; the next one found is tried.
                    std::fprintf(stderr, "ui: font file %s is damaged (%s); skipped\n",
                                 text_file::QuotePath(path).c_str(), why.c_str());
                    problem[bold] = "no usable " + std::string(file) + " in the font folders";
                }
                if (faces[bold]) break;
            }
        }
        return faces[bold].get();
    }
};

Font* Font::Get(bool bold) {
    FontLibrary& lib = FontLibrary::Get();
    // Labels ask every frame: once a face is settled it is handed out without the lock.
    if (Font* settled = lib.settled[bold].load(std::memory_order_acquire)) return settled;
    std::lock_guard<std::mutex> lock(lib.mu);
    Font* f = lib.Pick(bold);
    if (f != nullptr) lib.settled[bold].store(f, std::memory_order_release);
    return f;
}

Font* FontLibrary::Pick(bool bold) {
    if (bold) {
        if (Font* f = Face(1)) return f;
    }
    Font* regular = Face(0);
    // One line per missing face that matters; none for a bold face replaced by the regular one.
    if (regular == nullptr && !told[0]) {
        told[0] = true;
        std::fprintf(stderr, "ui: %s; text is not drawn\n", problem[0].c_str());
    } else if (regular != nullptr && bold && !told[1]) {
        told[1] = true;
        std::fprintf(stderr, "ui: %s; bold text uses the regular face\n", problem[1].c_str());
    }
    return regular;
}

std::vector<std::string> Font::SearchDirs() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("COOPDASH_FONT_DIR")) dirs.emplace_back(env);
    dirs.emplace_back(AssetDir() + "/fonts");
    if (const char* xdg = std::getenv("XDG_DATA_HOME"))
        dirs.emplace_back(std::string(xdg) + "/fonts");
    if (const char* home = std::getenv("HOME")) {
        dirs.emplace_back(std::string(home) + "/.local/share/fonts");
        dirs.emplace_back(std::string(home) + "/.fonts");
    }
    for (const char* d : {"/usr/local/share/fonts", "/usr/share/fonts", "/system/fonts",
                          "/Library/Fonts", "/System/Library/Fonts"})
        dirs.emplace_back(d);
    return dirs;
}

void Font::SetSearchDirs(std::vector<std::string> dirs) {
    FontLibrary& lib = FontLibrary::Get();
    std::lock_guard<std::mutex> lock(lib.mu);
    lib.dirs = std::move(dirs);
    for (int i = 0; i < 2; ++i) {
        lib.settled[i].store(nullptr, std::memory_order_release);
        if (lib.faces[i]) lib.retired.push_back(std::move(lib.faces[i]));
        lib.tried[i] = false;
        lib.told[i] = false;
        lib.problem[i].clear();
    }
}

}  // namespace rt
