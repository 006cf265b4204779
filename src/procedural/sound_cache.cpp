/*
 * Keeps finished sounds on disk, so that they can be loaded instead of synthesised again. A clip
 * file is a fixed header, the clip's name and its raw float samples. Reader and Writer work in
 * steps of limited size, called until they report an end, and both run the samples through
 * Checksum. The Writer fills a separate part file and puts the valid header in last; the Reader
 * hands out a clip only after header, file size and checksum have all matched. Folder helpers
 * choose where the files go, an empty path meaning no cache.
 */
#include "procedural/sound_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/files.h"
#include "procedural/sound_synth.h"

namespace scenes::sound_cache {

namespace {

// Exactly eight bytes with no terminating zero, so it is compared and copied by size.
constexpr char kMagic[8] = {'C', 'D', 'S', 'O', 'U', 'N', 'D', '\n'};
// No clip of the game is near a minute: a header saying more is damaged.
constexpr uint64_t kMaxFrames = uint64_t(60) * synth::kRate;
constexpr size_t kMaxName = 64;
// Samples read or written a step: 2 MiB, about a millisecond.
constexpr size_t kChunkSamples = size_t(1) << 19;

// Written to disk as it lies in memory, in the machine's own byte order. Changing a field changes
// the file format.
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t nameLength;
    uint64_t frames;
    uint64_t checksum;
};
// The fields add up to 40 bytes; any padding would put undefined bytes in the file and shift the
// fields.
static_assert(sizeof(Header) == 40);

// All of `size` bytes from `fd`; false at the end of the file or on an error (errno set).
bool ReadFully(int fd, void* to, size_t size) {
    auto* p = static_cast<char*>(to);
    while (size > 0) {
        ssize_t n = read(fd, p, size);
        // A signal arrived before any byte was read: try again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // An errno of 0 lets the caller tell a file that is too short from a real error.
            if (n == 0) errno = 0;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// write may take only part of the data, so it is repeated from where it stopped; errno is set on
// failure.
bool WriteFully(int fd, const void* from, size_t size) {
    const auto* p = static_cast<const char*>(from);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing sets no errno, but callers turn errno into their message.
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// An unset variable and an empty one give the same result.
std::string FromEnvironment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

// Each synthesiser version has its own folder, so a new version does not meet the sounds of an old
// one.
std::string VersionFolder(const std::string& base) {
    return base + "/sounds-v" + std::to_string(synth::kSynthVersion);
}

std::string ClipPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".clip";
}

// Empty when neither variable gives a place.
std::string DefaultFolder() {
    // A relative XDG_CACHE_HOME is invalid and ignored, as the base directory rules say.
    const std::string cache = FromEnvironment("XDG_CACHE_HOME");
    if (!cache.empty() && cache[0] == '/') return cache + "/coopdash";
    const std::string home = FromEnvironment("HOME");
    if (!home.empty()) return home + "/.cache/coopdash";
    return {};
}

// The argument wins over the environment, and that over the default. "off" from either source
// gives an empty path.
std::string Choose(const std::string& asked) {
    std::string v = asked.empty() ? FromEnvironment("COOPDASH_SOUND_CACHE") : asked;
    if (v == "off") return {};
    return v.empty() ? DefaultFolder() : v;
}

// Makes each leading part in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 skips the empty
// part before a leading slash.
bool MakeFolders(const std::string& path, std::string* error) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) == 0 || errno == EEXIST) continue;
        if (error) *error = std::strerror(errno);
        return false;
    }
    // mkdir reports EEXIST for a plain file too, so the end result must be checked to be a folder.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = std::strerror(ENOTDIR);
        return false;
    }
    return true;
}

// The result does not depend on how the samples are split into calls: each goes to the lane given
// by its overall position modulo 4.
void Checksum::Add(const float* samples, size_t count) {
    constexpr uint64_t kPrime = 0x100000001b3ull;
    auto one = [this](float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        uint64_t& h = lanes_[count_++ & 3];
        h = (h ^ bits) * kPrime;
    };
    size_t i = 0;
    // Brings the position to a multiple of 4 first. After 5 samples, three go in singly, to lanes
    // 1, 2 and 3.
    for (; i < count && (count_ & 3) != 0; ++i) one(samples[i]);
    // Four independent lanes in registers: the multiplies overlap instead of waiting on
    // each other.
    uint64_t h0 = lanes_[0], h1 = lanes_[1], h2 = lanes_[2], h3 = lanes_[3];
    // With i = 3 and count = 10 the fast loop ends at 7 and leaves three samples over.
    const size_t from = i, whole = i + (count - i) / 4 * 4;
    for (; i < whole; i += 4) {
        uint32_t b[4];
        std::memcpy(b, samples + i, sizeof b);
        h0 = (h0 ^ b[0]) * kPrime;
        h1 = (h1 ^ b[1]) * kPrime;
        h2 = (h2 ^ b[2]) * kPrime;
        h3 = (h3 ^ b[3]) * kPrime;
    }
    // The count and the lanes must be stored back before the rest is added, because `one` works on
    // the members.
    count_ += whole - from;
    lanes_[0] = h0;
    lanes_[1] = h1;
    lanes_[2] = h2;
    lanes_[3] = h3;
    for (; i < count; ++i) one(samples[i]);
}

// Folds the lanes in order and mixes in the count, without changing the state.
uint64_t Checksum::value() const {
    uint64_t h = lanes_[0];
    for (int k = 1; k < 4; ++k) h = (h ^ lanes_[k]) * 0x100000001b3ull;
    return h ^ count_;
}

Reader::Reader(std::string path, std::string name, int channels)
    : path_(std::move(path)), name_(std::move(name)), channels_(channels) {}

Reader::~Reader() {
    if (fd_ >= 0) close(fd_);
}

// Keeps the reason, which also makes later calls of Step report damage instead of opening the file
// again.
Reader::Result Reader::Damaged(std::string why) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    why_ = std::move(why);
    return Result::Damaged;
}

Reader::Result Reader::Open() {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; the check for a regular
    // file then turns it away.
    fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return errno == ENOENT ? Result::Missing : Damaged(std::strerror(errno));
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return Damaged("not a regular file");
    Header h{};
    if (!ReadFully(fd_, &h, sizeof h)) return Damaged("shorter than its header");
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return Damaged("not a sound of the game");
    if (h.version != uint32_t(synth::kSynthVersion))
        return Damaged("made by version " + std::to_string(h.version));
    // The limit on frames also keeps the size computed below from overflowing.
    if (h.sampleRate != uint32_t(synth::kRate) || h.channels != uint32_t(channels_) ||
        h.nameLength != name_.size() || h.frames == 0 || h.frames > kMaxFrames)
        return Damaged("a header of another sound");
    char name[kMaxName];
    // The length is checked before reading, so the name fits its buffer.
    if (name_.size() > kMaxName || !ReadFully(fd_, name, name_.size()) ||
        name_.compare(0, name_.size(), name, name_.size()) != 0)
        return Damaged("a header of another sound");
    const uint64_t samples = h.frames * uint64_t(channels_);
    // An exact match is required before memory is reserved, so a wrong header cannot ask for more
    // than the file holds.
    if (uint64_t(st.st_size) != sizeof h + name_.size() + samples * sizeof(float))
        return Damaged("its size does not match its header");
    building_ = std::make_shared<rt::AudioClip>();
    building_->name = name_;
    building_->sampleRate = synth::kRate;
    building_->channels = channels_;
    // Grown a run a step: the fresh pages' first touch costs as much as reading them.
    building_->samples.reserve(size_t(samples));
    total_ = size_t(samples);
    expected_ = h.checksum;
    return Result::More;
}

// The first call opens the file and checks its header; each later one reads a run of samples, and
// the last also compares the checksum.
Reader::Result Reader::Step() {
    if (clip_) return Result::Done;
    if (!building_) return fd_ >= 0 || !why_.empty() ? Result::Damaged : Open();
    std::vector<float>& s = building_->samples;
    const size_t n = std::min(kChunkSamples, total_ - read_);
    s.resize(read_ + n);
    if (!ReadFully(fd_, s.data() + read_, n * sizeof(float)))
        return Damaged(errno != 0 ? std::strerror(errno) : "cut short");
    sum_.Add(s.data() + read_, n);
    read_ += n;
    if (read_ < total_) return Result::More;
    close(fd_);
    fd_ = -1;
    if (sum_.value() != expected_) {
        building_.reset();
        return Damaged("its checksum does not match");
    }
    clip_ = std::move(building_);
    return Result::Done;
}

Writer::Writer(std::string path, rt::AudioClipPtr clip)
    : path_(std::move(path)), part_(files::PartName(path_)), clip_(std::move(clip)) {}

// A writer dropped halfway discards its part file.
Writer::~Writer() {
    if (fd_ >= 0) {
        close(fd_);
        files::Discard(part_, path_);
    }
}

// Takes the error as a value, because closing and discarding may change errno.
Writer::Result Writer::Fail(int err) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    files::Discard(part_, path_);
    why_ = std::strerror(err);
    return Result::Failed;
}

// The first call creates the part file, and later ones append samples. The call that writes the
// last run goes straight on to the header and the commit. Do not call it again after Done: with
// fd_ reset it would start a new part file.
Writer::Result Writer::Step() {
    if (!why_.empty()) return Result::Failed;
    const std::string& name = clip_->name;
    if (fd_ < 0) {
        fd_ = open(part_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) return Fail(errno);
        // The header is written last, with the checksum: a file cut short never passes.
        Header h{};
        // A header of zeros holds the place; its magic does not match, so Reader would refuse the
        // file as it stands.
        if (!WriteFully(fd_, &h, sizeof h) || !WriteFully(fd_, name.data(), name.size()))
            return Fail(errno);
        return Result::More;
    }
    const std::vector<float>& s = clip_->samples;
    const size_t n = std::min(kChunkSamples, s.size() - written_);
    if (n > 0) {
        if (!WriteFully(fd_, s.data() + written_, n * sizeof(float))) return Fail(errno);
        sum_.Add(s.data() + written_, n);
        written_ += n;
        if (written_ < s.size()) return Result::More;
    }
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = uint32_t(synth::kSynthVersion);
    h.sampleRate = uint32_t(clip_->sampleRate);
    h.channels = uint32_t(clip_->channels);
    h.nameLength = uint32_t(name.size());
    h.frames = uint64_t(clip_->frames());
    h.checksum = sum_.value();
    // Writes over the placeholder at offset 0, now that the checksum is complete.
    if (pwrite(fd_, &h, sizeof h, 0) != ssize_t(sizeof h)) return Fail(errno != 0 ? errno : EIO);
    const int fd = fd_;
    // Cleared before closing, so that neither Fail nor the destructor closes the descriptor a
    // second time.
    fd_ = -1;
    // Some write errors surface only on closing, so the commit waits for this to succeed.
    if (close(fd) != 0) return Fail(errno);
    std::string error;
    if (!files::Commit(part_, path_, &error)) {
        why_ = error;
        return Result::Failed;
    }
    return Result::Done;
}

}  // namespace scenes::sound_cache
