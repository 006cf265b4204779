#pragma once
// The path of one try, to replay as a ghost: where the runner was, sampled on the game clock,
// and its file (and store text) for sharing a day's best try.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"

// Samples at kRate a second of (x, height, distance): x and height in whole centimetres,
// distance in millimetres as a rise from the sample before. Kept positions, not input, so a
// change to the runner's rules cannot lead the ghost astray.
// Size: kBytesPerSample (6) * 600 samples = 3600 bytes a minute of run (4800 as store text),
// plus kHeaderBytes + 4 a file; the 10-minute cap makes a file at most 36066 bytes.
// Error: at most 5 mm in x and height, 0.5 mm in distance at every sample (no drift over a run).
// Drawn between samples, a lane change is cut across: up to 0.5 m off for a few frames.
class GhostPath {
public:
    static constexpr int kRate = 10;  // samples a second of game time
    static constexpr int kStepMs = 1000 / kRate;
    static constexpr int kCapMs = 10 * 60 * 1000;  // later samples are dropped
    static constexpr size_t kMaxSamples = kCapMs / kStepMs + 1;
    static constexpr size_t kBytesPerSample = 6;
    static constexpr uint16_t kFormatVersion = 1;
    static constexpr size_t kHeaderBytes = 56;
    static constexpr size_t kMaxFileBytes = kHeaderBytes + kMaxSamples * kBytesPerSample + 4;

    // `day` is "YYYY-MM-DD", the day whose try this is.
    explicit GhostPath(std::string day = "", int64_t score = 0);

    // The runner at `time` seconds since the run began. Every sample time it passed since the
    // last call is filled in, between that call's place and this one; a time before the last
    // one, a value that is not finite, or a time past the cap is dropped.
    void Add(double time, float x, float y, float z);
    // Room for every sample the cap allows: Add then allocates nothing.
    void Reserve() { samples_.reserve(kMaxSamples); }
    // The place at `time`: linear between samples, the first before them, the last after.
    // (0, 0, 0) while empty.
    Vector3 At(double time) const;

    // Seconds from the start to the last place added (at most the cap).
    double LengthSeconds() const { return lengthMs_ / 1000.0; }
    size_t SampleCount() const { return samples_.size(); }
    // True once the last sample the cap allows is kept: nothing later will be.
    bool Capped() const { return samples_.size() == kMaxSamples; }
    const std::string& Day() const { return day_; }
    int64_t Score() const { return score_; }
    void SetScore(int64_t score) { score_ = score; }

    // The file's bytes: header, samples, then an FNV-1a 32 checksum of all before it.
    std::string ToBytes() const;
    // Writes the file whole under a part name and renames it into place; false with the
    // reason in `error` (a day that is not 10 characters is refused).
    bool Save(const std::string& path, std::string* error) const;
    // The path in `path`, or nothing with a one-line reason in `error`: not a ghost file, of
    // another format or game version, of a day other than `expectedDay`, truncated, damaged.
    static std::optional<GhostPath> Load(const std::string& path, std::string_view expectedDay,
                                         std::string* error);
    static std::optional<GhostPath> FromBytes(std::string_view bytes, std::string_view expectedDay,
                                              std::string* error);

    // The file's bytes as base64, for the store; FromText checks them as Load does.
    std::string ToText() const;
    static std::optional<GhostPath> FromText(std::string_view text, std::string_view expectedDay,
                                             std::string* error);

private:
    struct Sample {
        int16_t x, y;  // centimetres
        int64_t z;     // millimetres; never less than the sample before, by at most 65535
    };
    Sample Quantize(float x, float y, float z) const;
    Vector3 Position(size_t i) const;
    static std::optional<GhostPath> ReadSamples(std::string_view bytes, GhostPath path,
                                                uint32_t count, int32_t startZ, std::string* error);

    std::string day_;
    int64_t score_ = 0;
    std::vector<Sample> samples_;
    uint32_t lengthMs_ = 0;
    bool added_ = false;  // lastTime_ and last_ hold the latest Add
    double lastTime_ = 0.0;
    Vector3 last_{0.0f};
};
