// The font's structure, walked the way the rasterizer will walk it, with every read checked.
#include "engine/ui/font_check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace rt::detail {
namespace {

// Walks the tables of a TrueType font held in memory and turns it down at the first rule it
// breaks. CheckFont makes a Checker over the bytes; Run finds where the font starts, then goes
// through the directory, character map, metrics, glyphs and the two kerning tables. The order
// matters: the directory step fills tables_, where the later steps look up their tables, and the
// metrics step sets the glyph count and index format the glyph step needs. Reader fetches
// big-endian numbers without checking them, so callers test the range first with Has or In.
class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& d) : d_(d) {}
    // The first test keeps the subtraction from wrapping below zero, and at + n is never formed,
    // so it cannot overflow. In a file of 100 bytes, 10 bytes at 90 pass and 11 do not.
    bool Has(uint64_t at, uint64_t n) const { return at <= d_.size() && n <= d_.size() - at; }
    uint32_t U8(uint64_t at) const { return d_[at]; }
    uint32_t U16(uint64_t at) const { return uint32_t{d_[at]} << 8 | d_[at + 1]; }
    // The cast brings the sign back: the bytes FF FF give -1, not 65535. Glyph needs this to tell
    // composites from plain outlines.
    int32_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(uint64_t at) const { return U16(at) << 16 | U16(at + 2); }
    bool Tag(uint64_t at, const char* tag) const { return std::memcmp(&d_[at], tag, 4) == 0; }

private:
    const std::vector<unsigned char>& d_;
};

// A table's place, counted from the start of the file. found stays false in the empty entry that T
// makes for a tag the font lacks.
struct Table {
    uint64_t at = 0, length = 0;
    bool found = false;
};

class Checker {
public:
    explicit Checker(const std::vector<unsigned char>& data) : r_(data) {}
    bool Run(std::string* problem);

private:
    // Keeps only the first message, and returns false so that a check can fail and leave in one
    // statement.
    bool Fail(const std::string& why) {
        if (problem_.empty()) problem_ = why;
        return false;
    }
    // `n` bytes at `at` lie inside `t`.
    bool In(const Table& t, uint64_t at, uint64_t n, const char* what) {
        // at comes from offsets in the file and may lie anywhere, so it is compared with both ends
        // before the lengths are subtracted.
        if (at >= t.at && at - t.at <= t.length && n <= t.length - (at - t.at)) return true;
        return Fail(std::string(what) + " runs past its table");
    }
    bool Directory(uint64_t start);
    bool Cmap();
    bool CmapSubtable(uint64_t map);
    bool Metrics();
    bool Glyphs();
    bool Glyph(uint32_t g, int depth);
    bool Kern();
    bool Gpos();
    bool Coverage(uint64_t at, uint32_t* maxIndex);
    bool ClassDef(uint64_t at);

    Reader r_;
    std::string problem_;
    std::map<std::string, Table> tables_;
    uint32_t numGlyphs_ = 0, longMetrics_ = 0;
    int locFormat_ = 0;
    std::vector<uint8_t> glyphState_;  // 0 unchecked, 1 being checked, 2 good
    // Looking up a missing tag adds an empty entry. References into a std::map stay valid when
    // entries are added, so callers may hold several tables at once.
    Table& T(const char* tag) { return tables_[tag]; }
};

bool Checker::Directory(uint64_t start) {
    if (!r_.Has(start, 12)) return Fail("no table directory");
    if (!(r_.U32(start) == 0x00010000 || r_.Tag(start, "true") || r_.Tag(start, "1\0\0\0")))
        return Fail("not a font with TrueType outlines");
    const uint32_t n = r_.U16(start + 4);
    if (!r_.Has(start + 12, 16ull * n)) return Fail("the table directory is cut short");
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t rec = start + 12 + 16ull * i;
        std::string tag(4, ' ');
        for (int k = 0; k < 4; ++k) tag[size_t(k)] = static_cast<char>(r_.U8(rec + uint64_t(k)));
        // The offset in a record counts from the start of the file, not from start, also for a
        // font inside a collection. Once this range passes, In needs to compare only with the
        // table.
        Table t{r_.U32(rec + 8), r_.U32(rec + 12), true};
        if (!r_.Has(t.at, t.length)) return Fail("table " + tag + " lies past the end of the file");
        if (!tables_.count(tag)) tables_[tag] = t;  // the rasterizer takes the first
    }
    // These must be there, so later steps use them without looking at found; kern and GPOS may be
    // missing.
    for (const char* need : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"}) {
        if (!tables_.count(need)) return Fail(std::string("no ") + need + " table");
    }
    return true;
}

bool Checker::Cmap() {
    const Table& cmap = T("cmap");
    if (!In(cmap, cmap.at, 4, "cmap")) return false;
    const uint32_t n = r_.U16(cmap.at + 2);
    if (!In(cmap, cmap.at + 4, 8ull * n, "cmap records")) return false;
    uint64_t map = 0;  // the rasterizer keeps the last record it understands
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t rec = cmap.at + 4 + 8ull * i;
        const uint32_t platform = r_.U16(rec), encoding = r_.U16(rec + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
            map = cmap.at + r_.U32(rec + 4);
    }
    if (map == 0) return Fail("no Unicode character map");
    return CmapSubtable(map);
}

bool Checker::CmapSubtable(uint64_t map) {
    const Table& cmap = T("cmap");
    if (!In(cmap, map, 4, "the character map")) return false;
    switch (r_.U16(map)) {
        case 0:
            // The stored length counts the 6 header bytes, so a full map of 256 one-byte entries
            // says 262. A smaller length than 6 still has the header checked.
            return In(cmap, map, std::max<uint64_t>(6, r_.U16(map + 2)), "the character map");
        case 6:
            // The header must pass before the count in it is read. Five entries need 10 + 10 = 20
            // bytes.
            return In(cmap, map, 10, "the character map") &&
                   In(cmap, map, 10 + 2ull * r_.U16(map + 8), "the character map");
        case 12:
        case 13:
            // The count has 32 bits; the product is made in 64 bits so that a huge count cannot
            // wrap to a small size.
            return In(cmap, map, 16, "the character map") &&
                   In(cmap, map, 16 + 12ull * r_.U32(map + 12), "the character map");
        case 4: {
            if (!In(cmap, map, 14, "the character map")) return false;
            const uint32_t segX2 = r_.U16(map + 6), seg = segX2 / 2;
            if (seg == 0 || segX2 % 2) return Fail("a character map without segments");
            // p becomes the largest power of two not above seg, and log its exponent. For 5
            // segments p is 4 and log 2, so the three fields must be 8, 2 and 10 - 8 = 2.
            uint32_t p = 1, log = 0;
            while (p * 2 <= seg) {
                p *= 2;
                ++log;
            }
            // The binary search trusts these three: only the values they must have pass.
            if (r_.U16(map + 8) != 2 * p || r_.U16(map + 10) != log ||
                r_.U16(map + 12) != segX2 - 2 * p)
                return Fail("the character map's search fields are wrong");
            if (!In(cmap, map, 16 + 8ull * seg, "the character map")) return false;
            const uint64_t ends = map + 14, starts = ends + segX2 + 2,
                           ranges = starts + 3ull * segX2;
            for (uint32_t i = 0; i < seg; ++i) {
                const uint32_t end = r_.U16(ends + 2 * i), start = r_.U16(starts + 2 * i);
                const uint32_t offset = r_.U16(ranges + 2 * i);
                if (offset == 0 || start > end) continue;
                const uint64_t last = ranges + 2ull * i + offset + 2ull * (end - start);
                if (!r_.Has(last, 2)) return Fail("the character map points past the file");
            }
            return true;
        }
        default:
            return Fail("a character map format the rasterizer cannot read");
    }
}

bool Checker::Metrics() {
    const Table &head = T("head"), &hhea = T("hhea"), &hmtx = T("hmtx"), &maxp = T("maxp");
    if (!In(head, head.at, 54, "head") || !In(hhea, hhea.at, 36, "hhea") ||
        !In(maxp, maxp.at, 6, "maxp"))
        return false;
    // The em scale divides by this number.
    if (r_.U16(head.at + 18) == 0) return Fail("zero units per em");
    locFormat_ = static_cast<int>(r_.U16(head.at + 50));
    if (locFormat_ > 1) return Fail("an unknown glyph index format");
    numGlyphs_ = r_.U16(maxp.at + 4);
    longMetrics_ = r_.U16(hhea.at + 34);
    if (longMetrics_ == 0) return Fail("no horizontal metrics");
    // The first longMetrics_ glyphs take 4 bytes each, the rest 2. With 10 glyphs and 4 long
    // entries that is 16 + 12 = 28 bytes.
    const uint64_t need =
        4ull * longMetrics_ + (numGlyphs_ > longMetrics_ ? 2ull * (numGlyphs_ - longMetrics_) : 0);
    return In(hmtx, hmtx.at, need, "hmtx");
}

bool Checker::Glyphs() {
    const Table& loca = T("loca");
    // There is one entry more than there are glyphs, because a glyph ends where the next one
    // starts.
    if (!In(loca, loca.at, (numGlyphs_ + 1ull) * (locFormat_ ? 4 : 2), "loca")) return false;
    glyphState_.assign(numGlyphs_, 0);
    for (uint32_t g = 0; g < numGlyphs_; ++g) {
        if (!Glyph(g, 0)) return false;
    }
    return true;
}

// Checks one glyph and, for a composite, its parts by calling itself. Finished glyphs are
// remembered, so a part shared by many is walked once.
bool Checker::Glyph(uint32_t g, int depth) {
    if (g >= numGlyphs_) return true;  // the rasterizer draws nothing for it
    if (glyphState_[g] == 2) return true;
    // State 1 means this glyph is still being walked further up the call chain, so it contains
    // itself. The depth limit also bounds the recursion for long chains without a loop.
    if (glyphState_[g] == 1 || depth > 16) return Fail("composite glyphs refer to each other");
    glyphState_[g] = 1;
    const Table &loca = T("loca"), &glyf = T("glyf");
    uint64_t g1, g2;
    if (locFormat_ == 0) {
        // The short format stores half the offset: 50 stands for byte 100.
        g1 = 2ull * r_.U16(loca.at + 2ull * g);
        g2 = 2ull * r_.U16(loca.at + 2ull * g + 2);
    } else {
        g1 = r_.U32(loca.at + 4ull * g);
        g2 = r_.U32(loca.at + 4ull * g + 4);
    }
    // Equal offsets mean a glyph without an outline, such as a space; there are no bytes to check.
    if (g1 != g2) {
        if (g2 < g1) return Fail("glyph " + std::to_string(g) + " ends before it starts");
        const uint64_t at = glyf.at + g1, len = g2 - g1;
        // The glyph's own extent serves as a table, so its parts are held to its bytes and not
        // just to glyf.
        Table glyph{at, len, true};
        if (!In(glyf, at, len, "a glyph") || !In(glyph, at, 10, "a glyph")) return false;
        const int32_t contours = r_.S16(at);
        if (contours > 0) {
            uint64_t p = at + 10;
            // The 2 extra bytes are the instruction length that follows the contour ends.
            if (!In(glyph, p, 2ull * uint64_t(contours) + 2, "a glyph's contours")) return false;
            // The last contour end is the index of the last point, counted from zero, hence the 1.
            const uint32_t points = 1 + r_.U16(p + 2ull * uint64_t(contours) - 2);
            p += 2ull * uint64_t(contours);
            p += 2 + r_.U16(p);  // instructions
            std::vector<uint8_t> flags(points);
            // There is at least one point, so the first pass tests p, which the instruction length
            // may have moved past the glyph.
            for (uint32_t i = 0; i < points;) {
                if (!In(glyph, p, 1, "a glyph's flags")) return false;
                const uint8_t f = static_cast<uint8_t>(r_.U8(p++));
                uint32_t repeat = 0;
                if (f & 8) {
                    if (!In(glyph, p, 1, "a glyph's flags")) return false;
                    repeat = r_.U8(p++);
                }
                // A repeat count that runs beyond the last point is cut off there, which keeps the
                // writes inside flags.
                for (uint32_t k = 0; k <= repeat && i < points; ++k) flags[i++] = f;
            }
            uint64_t coords = 0;
            for (uint8_t f : flags) {
                // A short x takes one byte, an unchanged one none, any other two; the next line
                // does the same for y. A flag of 0x12 gives 1 for x and 2 for y.
                coords += (f & 2) ? 1 : (f & 16) ? 0 : 2;
                coords += (f & 4) ? 1 : (f & 32) ? 0 : 2;
            }
            if (!In(glyph, p, coords, "a glyph's points")) return false;
        } else if (contours < 0) {
            uint64_t p = at + 10;
            for (bool more = true; more;) {
                if (!In(glyph, p, 4, "a composite glyph")) return false;
                const uint32_t flags = r_.U16(p), part = r_.U16(p + 2);
                p += 4;
                // Parts placed by matching points are not supported by the rasterizer.
                if (!(flags & 2)) return Fail("a composite glyph placed by points");
                p += (flags & 1) ? 4 : 2;
                // At most one of the scale forms is read, in this order of preference: one number,
                // two, or a matrix of four, each 2 bytes.
                if (flags & (1 << 3)) {
                    p += 2;
                } else if (flags & (1 << 6)) {
                    p += 4;
                } else if (flags & (1 << 7)) {
                    p += 8;
                }
                // p has moved past this part's offsets and scale, so this covers them before the
                // part is followed.
                if (!In(glyph, at, p - at, "a composite glyph")) return false;
                if (!Glyph(part, depth + 1)) return false;
                more = flags & (1 << 5);
            }
        }
    }
    // Set only after the parts have passed too. A failure leaves state 1 behind, which does no
    // harm because the whole font is then refused.
    glyphState_[g] = 2;
    return true;
}

bool Checker::Kern() {
    if (!T("kern").found) return true;
    const Table& kern = T("kern");
    if (!In(kern, kern.at, 4, "kern")) return false;
    if (r_.U16(kern.at + 2) < 1) return true;
    if (!In(kern, kern.at, 12, "kern")) return false;
    if (r_.U16(kern.at + 8) != 1) return true;
    // Each pair takes 6 bytes after the 18 bytes of headers: 100 pairs need 618.
    return In(kern, kern.at, 18 + 6ull * r_.U16(kern.at + 10), "kern pairs");
}

// Leaves in maxIndex one more than the highest index the table can give, so callers can use it as
// a count. An unknown format gives 0.
bool Checker::Coverage(uint64_t at, uint32_t* maxIndex) {
    const Table& gpos = T("GPOS");
    *maxIndex = 0;
    if (!In(gpos, at, 4, "a coverage table")) return false;
    const uint32_t format = r_.U16(at), n = r_.U16(at + 2);
    if (format == 1) {
        *maxIndex = n;
        return In(gpos, at + 4, 2ull * n, "a coverage table");
    }
    if (format == 2) {
        if (!In(gpos, at + 4, 6ull * n, "a coverage table")) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t rec = at + 4 + 6ull * i;
            const uint32_t start = r_.U16(rec), end = r_.U16(rec + 2), first = r_.U16(rec + 4);
            // Glyphs 10 to 14 with first 3 have indices 3 to 7, so the bound is 3 + 14 - 10 + 1 =
            // 8. A range that ends before it starts adds nothing.
            if (end >= start) *maxIndex = std::max(*maxIndex, first + end - start + 1);
        }
    }
    return true;
}

bool Checker::ClassDef(uint64_t at) {
    const Table& gpos = T("GPOS");
    if (!In(gpos, at, 4, "a class table")) return false;
    const uint32_t format = r_.U16(at);
    if (format == 1)
        return In(gpos, at, 6, "a class table") &&
               In(gpos, at + 6, 2ull * r_.U16(at + 4), "a class table");
    if (format == 2) return In(gpos, at + 4, 6ull * r_.U16(at + 2), "a class table");
    return true;
}

// Pair kerning as the rasterizer reads it: lookups of type 2, value formats 4 and 0.
bool Checker::Gpos() {
    if (!T("GPOS").found) return true;
    const Table& gpos = T("GPOS");
    if (!In(gpos, gpos.at, 4, "GPOS")) return false;
    if (r_.U16(gpos.at) != 1 || r_.U16(gpos.at + 2) != 0) return true;
    if (!In(gpos, gpos.at, 10, "GPOS")) return false;
    // Offsets nest: the list counts from the table, a lookup from the list, a subtable from its
    // lookup, and coverage, classes and pair sets from the subtable.
    const uint64_t list = gpos.at + r_.U16(gpos.at + 8);
    if (!In(gpos, list, 2, "the lookup list")) return false;
    const uint32_t lookups = r_.U16(list);
    if (!In(gpos, list + 2, 2ull * lookups, "the lookup list")) return false;
    for (uint32_t i = 0; i < lookups; ++i) {
        const uint64_t lookup = list + r_.U16(list + 2 + 2ull * i);
        if (!In(gpos, lookup, 6, "a lookup")) return false;
        if (r_.U16(lookup) != 2) continue;
        const uint32_t subtables = r_.U16(lookup + 4);
        if (!In(gpos, lookup + 6, 2ull * subtables, "a lookup")) return false;
        for (uint32_t s = 0; s < subtables; ++s) {
            const uint64_t sub = lookup + r_.U16(lookup + 6 + 2ull * s);
            if (!In(gpos, sub, 4, "a pair table")) return false;
            uint32_t covered = 0;
            if (!Coverage(sub + r_.U16(sub + 2), &covered)) return false;
            const uint32_t format = r_.U16(sub);
            if (format != 1 && format != 2) continue;
            if (!In(gpos, sub, 8, "a pair table")) return false;
            if (r_.U16(sub + 4) != 4 || r_.U16(sub + 6) != 0) continue;
            if (format == 1) {
                // Read for every index the coverage can give, before the count is checked.
                if (!In(gpos, sub + 10, 2ull * covered, "a pair table")) return false;
                for (uint32_t c = 0; c < covered; ++c) {
                    // A pair set is a count followed by 4 bytes for each pair. The count has to be
                    // in range before it can give the size.
                    const uint64_t set = sub + r_.U16(sub + 10 + 2ull * c);
                    if (!In(gpos, set, 2, "a pair set") ||
                        !In(gpos, set + 2, 4ull * r_.U16(set), "a pair set"))
                        return false;
                }
            } else {
                if (!In(gpos, sub, 16, "a class pair table")) return false;
                if (!ClassDef(sub + r_.U16(sub + 8)) || !ClassDef(sub + r_.U16(sub + 10)))
                    return false;
                // One 2-byte value for every pair of classes: 10 by 20 classes make 200 cells, 400
                // bytes. The product is made in 64 bits because two 16-bit counts can overflow an
                // int.
                const uint64_t cells = uint64_t{r_.U16(sub + 12)} * r_.U16(sub + 14);
                if (!In(gpos, sub + 16, 2 * cells, "a class pair table")) return false;
            }
        }
    }
    return true;
}

bool Checker::Run(std::string* problem) {
    bool ok = r_.Has(0, 12);
    uint64_t start = 0;
    // A collection holds several fonts; the first one's offset stands at byte 12, and only that
    // font is checked. Font loading takes index 0 as well.
    if (ok && r_.Tag(0, "ttcf")) {
        ok = r_.Has(0, 16) && r_.U32(8) > 0;
        if (ok) start = r_.U32(12);
    }
    // The chain stops at the first step that fails, so no step runs on tables an earlier one
    // refused. A collection that is cut short or empty also ends in the message below.
    ok = ok ? Directory(start) && Cmap() && Metrics() && Glyphs() && Kern() && Gpos()
            : Fail("too short for a font");
    // problem may be null, and it is left as it was when the font passes.
    if (!ok && problem) *problem = problem_;
    return ok;
}

}  // namespace

bool CheckFont(const std::vector<unsigned char>& data, std::string* problem) {
    return Checker(data).Run(problem);
}

}  // namespace rt::detail
