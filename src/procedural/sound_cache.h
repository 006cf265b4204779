#pragma once
// Made sounds kept on disk between launches, one file a clip, in a folder named after the
// synthesizer's version. A file holds a header (magic, version, sample rate, channels, frame
// count, a checksum of the samples, the clip's name) and then the float samples in the
// machine's byte order (little-endian on every target the game builds for). Reading and
// writing go a bounded step at a time, so neither makes a long frame.
#include <cstdint>
#include <string>

#include "platform/audio.h"

namespace scenes::sound_cache {

// The folder under `base` for this synthesizer's sounds: base/sounds-v<version>.
std::string VersionFolder(const std::string& base);
// The clip's file in `folder` (a VersionFolder).
std::string ClipPath(const std::string& folder, const std::string& name);
// $XDG_CACHE_HOME/coopdash, else $HOME/.cache/coopdash; "" when there is neither.
std::string DefaultFolder();
// The folder a launch keeps its sounds in: `asked` (a flag's value), else
// $COOPDASH_SOUND_CACHE, else DefaultFolder(); "off" in either keeps none ("").
std::string Choose(const std::string& asked);
// Makes the folder and its parents; false with the system's reason.
bool MakeFolders(const std::string& path, std::string* error);

// A running checksum of float samples by their bits (four interleaved FNV-1a lanes).
class Checksum {
public:
    void Add(const float* samples, size_t count);
    uint64_t value() const;

private:
    uint64_t lanes_[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9e3779b97f4a7c15ull,
                          0x7f4a7c159e3779b9ull};
    size_t count_ = 0;
};

// Reads a kept clip a step at a time.
class Reader {
public:
    enum class Result { More, Done, Missing, Damaged };
    // The clip `name` of `channels` channels at the mixer's rate, from `path`.
    Reader(std::string path, std::string name, int channels);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the header or the next run of samples; Done once the clip is read and checked.
    Result Step();
    rt::AudioClipPtr clip() const { return clip_; }
    // Why the file could not be used (Damaged).
    const std::string& why() const { return why_; }

private:
    Result Open();
    Result Damaged(std::string why);
    std::string path_, name_;
    int channels_;
    int fd_ = -1;
    std::shared_ptr<rt::AudioClip> building_;
    size_t read_ = 0, total_ = 0;
    uint64_t expected_ = 0;
    Checksum sum_;
    rt::AudioClipPtr clip_;
    std::string why_;
};

// Writes a clip a step at a time under a name beside `path`, put in its place once whole.
class Writer {
public:
    enum class Result { More, Done, Failed };
    Writer(std::string path, rt::AudioClipPtr clip);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Result Step();
    // The system's reason (Failed).
    const std::string& why() const { return why_; }

private:
    Result Fail(int err);
    std::string path_, part_;
    rt::AudioClipPtr clip_;
    int fd_ = -1;
    size_t written_ = 0;  // samples
    Checksum sum_;
    std::string why_;
};

}  // namespace scenes::sound_cache
