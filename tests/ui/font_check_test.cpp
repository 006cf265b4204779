// Font files are checked before the rasterizer trusts their offsets: damaged ones are turned
// down with a reason, and the next file found is used.
#include "engine/ui/font_check.h"

#include <gtest/gtest.h>
#include <stb/stb_truetype.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Damages real font files in memory and asks CheckFont for a verdict: an intact font has to pass,
// a damaged one has to fail with a reason. The helpers find tables through the font's own
// directory, so that damage can be aimed at a single field. Randomly damaged fonts that still pass
// are measured and drawn with stb_truetype, where a wrong verdict would show as a bad read. The
// last test writes files to disk and goes through rt::Font instead.
Bytes ReadFont(const std::string& name) {
    std::ifstream in(std::string(COOPDASH_TEST_DATA) + "/../../assets/fonts/" + name,
                     std::ios::binary);
    // A file that cannot be opened gives an empty vector here, not an error.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Get32(const Bytes& b, size_t at) {
    // Font files store the high byte first. Widening before the shift keeps a top byte of 0x80 or
    // more out of an int's sign bit.
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
// Drops all but the low 16 bits of v, which Put32 relies on for its second half.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v);
}
// The directory record of a table.
size_t Record(const Bytes& b, const char* tag) {
    // The table count is at byte 4 and the 16-byte records start at byte 12: tag, checksum, offset
    // at +8, length at +12.
    const size_t n = size_t{b[4]} << 8 | b[5];
    for (size_t i = 0; i < n; ++i) {
        if (std::memcmp(&b[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
    }
    // Marks the test as failed but does not stop it; the caller goes on with offset 0.
    ADD_FAILURE() << "no " << tag;
    return 0;
}
size_t TableAt(const Bytes& b, const char* tag) {
    return Get32(b, Record(b, tag) + 8);
}

// What the game does with a font it accepted: every glyph it bakes, measured and drawn.
void UseLikeTheGame(Bytes& data) {
    stbtt_fontinfo info{};
    ASSERT_TRUE(stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)));
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, 24.0f);
    for (int cp = 32; cp < 127; ++cp) {
        int g = stbtt_FindGlyphIndex(&info, cp);
        // A damaged character map can name a glyph the font does not have, so fall back to glyph 0
        // before the number is used as an index.
        if (g >= info.numGlyphs) g = 0;
        int adv = 0, lsb = 0, x0, y0, x1, y1;
        stbtt_GetGlyphHMetrics(&info, g, &adv, &lsb);
        stbtt_GetGlyphKernAdvance(&info, g, stbtt_FindGlyphIndex(&info, 'A'));
        stbtt_GetGlyphBitmapBox(&info, g, scale, scale, &x0, &y0, &x1, &y1);
        // The cap keeps a glyph with absurd bounds from asking for a huge buffer.
        const int w = std::min(x1 - x0, 256), h = std::min(y1 - y0, 256);
        if (w <= 0 || h <= 0) continue;
        std::vector<unsigned char> px(size_t(w) * size_t(h));
        stbtt_MakeGlyphBitmap(&info, px.data(), w, h, w, scale, scale, g);
    }
}

TEST(FontCheck, TheShippedFontsPass) {
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        Bytes font = ReadFont(name);
        ASSERT_GT(font.size(), 100000u) << name;
        std::string why;
        EXPECT_TRUE(rt::detail::CheckFont(font, &why)) << name << ": " << why;
    }
}

// One way to spoil a good font. The name becomes part of the test's name, so it must be letters
// and digits; apply is a plain function pointer, so its lambda cannot capture.
struct Damage {
    const char* name;
    void (*apply)(Bytes& font);
};

const Damage kDamages[] = {
    {"Empty", [](Bytes& f) { f.clear(); }},
    {"HeaderOnly", [](Bytes& f) { f.resize(12); }},
    {"TableDirectoryCut", [](Bytes& f) { f.resize(40); }},
    {"HalfTheFile", [](Bytes& f) { f.resize(f.size() / 2); }},
    {"LastByteGone", [](Bytes& f) { f.pop_back(); }},
    {"TableOffsetPastTheEnd",
     [](Bytes& f) { Put32(f, Record(f, "glyf") + 8, static_cast<uint32_t>(f.size())); }},
    {"TableLengthPastTheEnd", [](Bytes& f) { Put32(f, Record(f, "hmtx") + 12, 0x7fffffff); }},
    {"NoHorizontalMetrics", [](Bytes& f) { Put16(f, TableAt(f, "hhea") + 34, 0); }},
    {"MoreGlyphsThanMetrics", [](Bytes& f) { Put16(f, TableAt(f, "maxp") + 4, 0xffff); }},
    {"GlyphPastItsTable",
     [](Bytes& f) {
         const size_t loca = TableAt(f, "loca");  // DejaVu uses long offsets
         // Entry 5, at four bytes each, is where glyph 5 starts and glyph 4 ends.
         Put32(f, loca + 4 * 5, 0x00ffffff);
     }},
    {"UnknownIndexFormat", [](Bytes& f) { Put16(f, TableAt(f, "head") + 50, 2); }},
    {"CharacterMapPastItsTable",
     [](Bytes& f) {
         const size_t cmap = TableAt(f, "cmap");
         // Each 8-byte record ends in its map's offset. All are changed, so no intact map is left
         // to choose.
         for (size_t i = 0; i < (size_t{f[cmap + 2]} << 8 | f[cmap + 3]); ++i)
             Put32(f, cmap + 4 + 8 * i + 4, 0x00fffff0);
     }},
    {"CharacterMapCountsWrong",  // whichever map the rasterizer picks
     [](Bytes& f) {
         const size_t cmap = TableAt(f, "cmap");
         for (size_t i = 0; i < (size_t{f[cmap + 2]} << 8 | f[cmap + 3]); ++i) {
             const size_t sub = cmap + Get32(f, cmap + 4 + 8 * i + 4);
             const uint32_t format = uint32_t{f[sub]} << 8 | f[sub + 1];
             if (format == 4) Put16(f, sub + 12, 0xfffe);       // the search's range shift
             if (format == 12) Put32(f, sub + 12, 0x00ffffff);  // the number of groups
         }
     }},
    {"CompositeGlyphInALoop",
     [](Bytes& f) {
         // The first glyph with room for it becomes a composite made of itself.
         const size_t glyf = TableAt(f, "glyf"), loca = TableAt(f, "loca");
         // The composite needs 16 bytes: a 10-byte glyph header, then two each for flags, glyph
         // number and a pair of one-byte offsets.
         uint32_t g = 1;
         while (Get32(f, loca + 4 * (g + 1)) - Get32(f, loca + 4 * g) < 16) ++g;
         const size_t at = glyf + Get32(f, loca + 4 * g);
         // Read as a signed contour count this is -1, which marks a composite.
         Put16(f, at, 0xffff);
         Put16(f, at + 10, 0x0002);  // offsets as values, no more parts
         Put16(f, at + 12, g);
     }},
};

class DamagedFont : public testing::TestWithParam<Damage> {};

TEST_P(DamagedFont, IsTurnedDownWithAReason) {
    Bytes font = ReadFont("DejaVuSans.ttf");
    // The damages index into the bytes or pop one, so an empty font must stop the test first.
    ASSERT_FALSE(font.empty());
    GetParam().apply(font);
    std::string why;
    EXPECT_FALSE(rt::detail::CheckFont(font, &why));
    EXPECT_FALSE(why.empty());
}

INSTANTIATE_TEST_SUITE_P(Fonts, DamagedFont, testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever a cut or a scribble leaves, the checker reads inside the file, and a font it lets
// through is safe to use (the sanitizer build reads every byte here).
TEST(FontCheck, CutsAndScribblesNeverReadOutside) {
    const Bytes good = ReadFont("DejaVuSans.ttf");
    ASSERT_FALSE(good.empty());
    std::mt19937 rng(12345);
    for (int round = 0; round < 120; ++round) {
        Bytes font = good;
        if (round % 2 == 0) {
            // The remainder is below the full size, so at least one byte goes.
            font.resize(rng() % good.size());
        } else {
            // Odd rounds alternate: 1, 5, 9 hit the first 2048 bytes, 3, 7, 11 the whole file.
            const size_t span = round % 4 == 1 ? 2048 : font.size();  // the directory, or anywhere
            for (int k = 0; k < 8; ++k) font[rng() % span] = static_cast<unsigned char>(rng());
        }
        std::string why;
        if (rt::detail::CheckFont(font, &why)) UseLikeTheGame(font);
    }
}

// A damaged file is skipped for the next one found: at the usual places first, then anywhere
// a few levels down the folders.
TEST(FontCheck, ADamagedFileIsSkippedForTheNextOne) {
    const std::string root = testing::TempDir() + "coopdash_fonts_" + std::to_string(getpid());
    const std::string bad = root + "/user", good = root + "/shipped";
    Bytes font = ReadFont("DejaVuSans.ttf");
    for (const char* place : {"", "/ttf-dejavu/fonts"}) {
        SCOPED_TRACE(std::string("good one at shipped") + place);
        const std::string goodFile = good + place + "/DejaVuSans.ttf";
        std::filesystem::create_directories(bad);
        std::filesystem::create_directories(good + place);
        {
            // Each temporary stream closes at the end of its statement, so both files are complete
            // before the search.
            std::ofstream(goodFile, std::ios::binary)
                .write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
            std::ofstream(bad + "/DejaVuSans.ttf", std::ios::binary)
                .write(reinterpret_cast<const char*>(font.data()),
                       std::streamsize(font.size() / 3));
        }
        rt::Font::SetSearchDirs({bad, good});
        testing::internal::CaptureStderr();
        rt::Font* f = rt::Font::Get(false);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->path(), goodFile);
        EXPECT_GT(f->MeasureWidth("Score"), 0.0f);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(bad + "/DejaVuSans.ttf"), std::string::npos) << said;
        rt::Font::SetSearchDirs({});
        std::filesystem::remove_all(root);
    }
}

}  // namespace
