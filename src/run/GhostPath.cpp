/*
 * Records a run as positions at a fixed time step, plays it back by interpolation, and stores it
 * as little-endian bytes with a checksum or as base64 of those bytes. Add fills in the samples
 * that have come due and Quantize turns them into integers, with a z that never falls, so the file
 * can hold z as unsigned rises. Load and FromText both lead to FromBytes, which checks the header,
 * size and checksum before ReadSamples rebuilds the path. A refused input gives no path, and the
 * reason goes to the caller's error string if there is one.
 */
#include "run/GhostPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "common/files.h"
#include "common/text_file.h"
#include "common/version.h"

namespace {

constexpr char kMagic[8] = {'C', 'O', 'O', 'P', 'G', 'H', 'S', 'T'};
constexpr size_t kVersionBytes = 16;  // the game's version, NUL-padded
constexpr size_t kDayBytes = 10;
constexpr size_t kChecksumBytes = 4;
// Magic, format, version, day, score and length come to 8 + 2 + 16 + 10 + 8 + 4 = 48 bytes. The
// sample count and the starting z follow, 4 bytes each, which makes a header of 56.
constexpr size_t kCountAt = 8 + 2 + kVersionBytes + kDayBytes + 8 + 4;
// The most a 2-byte rise can hold: 65535 thousandths, or 65.535 units of z between two samples.
constexpr uint16_t kMaxRise = std::numeric_limits<uint16_t>::max();
// Strictly shorter, so ToBytes never cuts the version and at least one NUL follows it.
static_assert(build_info::kGameVersion.size() < kVersionBytes);
static_assert(kCountAt + 8 == GhostPath::kHeaderBytes);

uint32_t Fnv1a(std::string_view bytes) {
    uint32_t h = 2166136261u;
    // Unsigned, so that bytes above 127 aren't sign-extended into the hash.
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// A double rounded to the nearest integer within [lo, hi]; NaN gives lo.
int64_t RoundClamped(double v, int64_t lo, int64_t hi) {
    // Written as a negation because comparisons with NaN are false. Both limits are applied before
    // llround, whose result is unspecified when out of range.
    if (!(v > double(lo))) return lo;
    if (v >= double(hi)) return hi;
    return std::llround(v);
}

// Lowest byte first whatever the machine's own order: 0x1234 in 2 bytes is 34 12.
void PutLe(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}

uint64_t GetLe(std::string_view in, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[at + i])) << (8 * i);
    return v;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (size_t i = 0; i < in.size(); i += 3) {
        const size_t n = std::min<size_t>(3, in.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? uint8_t(in[i + k]) : 0u);
        // n bytes give n + 1 characters, then '=' up to four: the single byte 0x41 becomes "QQ==".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// The bytes of padded base64, or nothing when `in` is not that.
std::optional<std::string> FromBase64(std::string_view in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (size_t i = 0; i < in.size(); i += 4) {
        size_t pad = 0;
        // Padding is recognized only at the end of the last group. An '=' anywhere else isn't in
        // the alphabet and so refuses the text.
        if (i + 4 == in.size() && in[i + 3] == '=') pad = in[i + 2] == '=' ? 2 : 1;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = in[i + k];
            // strchr also finds the string's closing NUL, so a NUL in the input has to be ruled
            // out first.
            const char* p = c == '\0' ? nullptr : std::strchr(kBase64, c);
            if (k < 4 - pad && p == nullptr) return std::nullopt;
            v = (v << 6) | (k < 4 - pad ? uint32_t(p - kBase64) : 0u);
        }
        // Each '=' takes one byte off the group: "QQ==" gives back only 0x41.
        for (size_t k = 0; k < 3 - pad; ++k) out += char((v >> (16 - 8 * k)) & 0xff);
    }
    return out;
}

std::optional<GhostPath> Refuse(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

GhostPath::GhostPath(std::string day, int64_t score) : day_(std::move(day)), score_(score) {}

GhostPath::Sample GhostPath::Quantize(float x, float y, float z) const {
    Sample s;
    // Hundredths in 16 bits: beyond -327.68 or 327.67, x and y stay at the limit.
    s.x = int16_t(RoundClamped(double(x) * 100.0, INT16_MIN, INT16_MAX));
    s.y = int16_t(RoundClamped(double(y) * 100.0, INT16_MIN, INT16_MAX));
    // Rounded against the kept sample before, so the error never adds up along the run.
    const int64_t mm = RoundClamped(double(z) * 1000.0, INT32_MIN, INT32_MAX);
    if (samples_.empty()) {
        s.z = mm;
    } else {
        const int64_t before = samples_.back().z;
        // A step back keeps the z before, and a leap over kMaxRise is cut to it. As the next
        // sample is measured from the kept z, it makes up what was cut as far as its own rise
        // allows.
        s.z = before + std::clamp<int64_t>(mm - before, 0, kMaxRise);
    }
    return s;
}

void GhostPath::Add(double time, float x, float y, float z) {
    if (!std::isfinite(time) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    // Time may stand still but not go back; a call with an earlier time is dropped whole.
    if ((added_ && time < lastTime_) || Capped()) return;
    const Vector3 here{x, y, z};
    const int64_t ms = RoundClamped(std::floor(std::max(time, 0.0) * 1000.0), 0, kCapMs);
    // Sample i belongs to the time i * kStepMs, so a long frame adds several and a short one
    // perhaps none. Afterwards the count is ms / kStepMs + 1, the relation ReadSamples demands of
    // a file.
    while (int64_t(samples_.size()) * kStepMs <= ms) {
        const double at = double(samples_.size()) * kStepMs / 1000.0;
        Vector3 p = here;
        // The first call has no earlier point to blend from, so all samples due by then take its
        // position. The time test also keeps the division from zero.
        if (added_ && time > lastTime_) {
            const float f = float(std::clamp((at - lastTime_) / (time - lastTime_), 0.0, 1.0));
            p = last_ + (here - last_) * f;
        }
        samples_.push_back(Quantize(p.x, p.y, p.z));
    }
    lengthMs_ = std::max(lengthMs_, uint32_t(ms));
    added_ = true;
    lastTime_ = time;
    last_ = here;
}

Vector3 GhostPath::Position(size_t i) const {
    const Sample& s = samples_[i];
    return {float(s.x / 100.0), float(s.y / 100.0), float(double(s.z) / 1000.0)};
}

Vector3 GhostPath::At(double time) const {
    if (samples_.empty()) return Vector3{0.0f};
    const double f = time * kRate;
    // Also true for NaN, which therefore gives the first position, as times before the start do.
    if (!(f > 0.0)) return Position(0);
    // Times past the end hold the last position. Below this line i + 1 is a valid index, even for
    // a path of few samples.
    if (f >= double(samples_.size() - 1)) return Position(samples_.size() - 1);
    const size_t i = size_t(f);
    const Vector3 a = Position(i), b = Position(i + 1);
    return a + (b - a) * float(f - double(i));
}

std::string GhostPath::ToBytes() const {
    std::string out(kMagic, sizeof kMagic);
    PutLe(out, kFormatVersion, 2);
    std::string version(build_info::kGameVersion);
    version.resize(kVersionBytes, '\0');
    out += version;
    std::string day = day_;
    day.resize(kDayBytes, '\0');
    out += day;
    PutLe(out, uint64_t(score_), 8);
    PutLe(out, lengthMs_, 4);
    PutLe(out, samples_.size(), 4);
    // The first z is stored whole and the later ones as rises: 1000, 1350, 1700 becomes 1000 here,
    // then 0, 350, 350. Quantize has kept each rise within the 2 bytes.
    PutLe(out, uint32_t(int32_t(samples_.empty() ? 0 : samples_[0].z)), 4);
    for (size_t i = 0; i < samples_.size(); ++i) {
        const Sample& s = samples_[i];
        PutLe(out, uint16_t(s.x), 2);
        PutLe(out, uint16_t(s.y), 2);
        PutLe(out, uint64_t(i == 0 ? 0 : s.z - samples_[i - 1].z), 2);
    }
    // The hash is taken before its own bytes are appended, so it covers everything ahead of it.
    PutLe(out, Fnv1a(out), 4);
    return out;
}

bool GhostPath::Save(const std::string& path, std::string* error) const {
    // The day has a fixed width in the file, and only its length is tested here.
    if (day_.size() != kDayBytes) {
        if (error) *error = "the day " + text_file::QuoteForMessage(day_) + " is no YYYY-MM-DD";
        return false;
    }
    return files::WriteAll(path, ToBytes(), error);
}

std::optional<GhostPath> GhostPath::Load(const std::string& path, std::string_view expectedDay,
                                         std::string* error) {
    // Read through a cap of twice the largest file: a bigger one is no ghost of ours.
    const text_file::FileText f = text_file::ReadRegularFile(path, 2 * kMaxFileBytes);
    std::string why;
    std::optional<GhostPath> ghost;
    if (!f.ok) {
        why = f.problem;
    } else {
        ghost = FromBytes(f.text, expectedDay, &why);
    }
    if (!ghost && error) *error = "ghost " + text_file::QuotePath(path) + ": " + why;
    return ghost;
}

std::optional<GhostPath> GhostPath::FromBytes(std::string_view bytes, std::string_view expectedDay,
                                              std::string* error) {
    if (bytes.empty()) return Refuse(error, "empty");
    // Compares as much of the magic as there is, so a file cut to "COOP" is reported as truncated
    // and not as something else.
    const size_t magic = std::min(bytes.size(), sizeof kMagic);
    if (bytes.compare(0, magic, std::string_view(kMagic, magic)) != 0)
        return Refuse(error, "not a ghost file");
    if (bytes.size() < sizeof kMagic + 2) return Refuse(error, "truncated in its header");
    const auto format = uint16_t(GetLe(bytes, 8, 2));
    // Comes before the size checks, since the layout they assume belongs to this format alone.
    if (format != kFormatVersion)
        return Refuse(error, "ghost format " + std::to_string(format) + ", this game reads " +
                                 std::to_string(kFormatVersion));
    if (bytes.size() < kHeaderBytes + kChecksumBytes)
        return Refuse(error, "truncated in its header");
    const auto count = uint32_t(GetLe(bytes, kCountAt, 4));
    // Bounds the count before it is used to work out a size and to reserve memory.
    if (count > kMaxSamples)
        return Refuse(error, std::to_string(count) + " samples, over the " +
                                 std::to_string(kMaxSamples) + " of a 10-minute run");
    const size_t size = kHeaderBytes + count * kBytesPerSample + kChecksumBytes;
    // The size must match exactly; ReadSamples relies on this and reads without bounds checks of
    // its own.
    if (bytes.size() != size)
        return Refuse(error, (bytes.size() < size ? "truncated: " : "too long: ") +
                                 std::to_string(bytes.size()) + " bytes for " +
                                 std::to_string(count) + " samples");
    const std::string_view body = bytes.substr(0, size - kChecksumBytes);
    // Tested before the version and the day, so a flipped byte there is reported as damage and not
    // as another version or day.
    if (Fnv1a(body) != uint32_t(GetLe(bytes, body.size(), 4)))
        return Refuse(error, "damaged (checksum mismatch)");
    std::string_view version = bytes.substr(10, kVersionBytes);
    // Drops the NUL padding; with no NUL found, all 16 bytes count.
    version = version.substr(0, std::min(version.find('\0'), version.size()));
    if (version != build_info::kGameVersion)
        return Refuse(error, "a ghost of game version " + text_file::QuoteForMessage(version) +
                                 ", this is " + std::string(build_info::kGameVersion));
    const std::string_view day = bytes.substr(10 + kVersionBytes, kDayBytes);
    if (day != expectedDay)
        return Refuse(error, "the ghost is of " + text_file::QuoteForMessage(day) + ", today is " +
                                 text_file::QuoteForMessage(expectedDay));
    GhostPath ghost{std::string(day), int64_t(GetLe(bytes, 10 + kVersionBytes + kDayBytes, 8))};
    ghost.lengthMs_ = uint32_t(GetLe(bytes, kCountAt - 4, 4));
    const auto startZ = int32_t(uint32_t(GetLe(bytes, kCountAt + 4, 4)));
    return ReadSamples(body, std::move(ghost), count, startZ, error);
}

std::optional<GhostPath> GhostPath::ReadSamples(std::string_view body, GhostPath path,
                                                uint32_t count, int32_t startZ,
                                                std::string* error) {
    // A run of `count` samples ends at least at the last one's time and before the next one's.
    const uint64_t length = path.lengthMs_;
    // For example, if kStepMs were 100, a length of 250 ms would need 3 samples, at 0, 100 and
    // 200. An empty path must have length 0.
    if (length > uint64_t(kCapMs) || (count == 0 ? length != 0 : length / kStepMs + 1 != count))
        return Refuse(error, "its length of " + std::to_string(length) + " ms does not fit " +
                                 std::to_string(count) + " samples");
    path.samples_.reserve(count);
    int64_t z = startZ;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = kHeaderBytes + i * kBytesPerSample;
        const auto rise = int64_t(GetLe(body, at + 4, 2));
        // The first z is already in the header, and ToBytes writes 0 here.
        if (i == 0 && rise != 0) return Refuse(error, "its first sample rises");
        z += rise;
        path.samples_.push_back(
            {int16_t(uint16_t(GetLe(body, at, 2))), int16_t(uint16_t(GetLe(body, at + 2, 2))), z});
    }
    // Restores what Add keeps between calls, so recording could go on from the end. The last point
    // is the last sample's, as the exact final position isn't stored.
    if (count > 0) {
        path.added_ = true;
        path.lastTime_ = length / 1000.0;
        path.last_ = path.Position(count - 1);
    }
    return path;
}

std::string GhostPath::ToText() const {
    return Base64(ToBytes());
}

std::optional<GhostPath> GhostPath::FromText(std::string_view text, std::string_view expectedDay,
                                             std::string* error) {
    // The base64 length of twice the largest file, the same cap as in Load, tested before any
    // decoding so that an oversized text costs no memory.
    if (text.size() > (2 * kMaxFileBytes + 2) / 3 * 4)
        return Refuse(error, "over " + text_file::SizeName(2 * kMaxFileBytes) + " of ghost");
    const std::optional<std::string> bytes = FromBase64(text);
    if (!bytes) return Refuse(error, "not base64");
    return FromBytes(*bytes, expectedDay, error);
}
