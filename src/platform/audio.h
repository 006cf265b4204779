#pragma once
// Audio: clips, the mixer service (device, offline or silent) and the audio source component.
//
//   auto& mixer = runtime.SetService(std::make_unique<rt::AudioMixer>());
//   int music = mixer.AddGroup("Music");            // under "Master"
//   mixer.ExposeParameter("MusicVolume", music);    // dB, -80 or lower is silent
//   source.clip = clip; source.output = "Music"; source.Play();
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/runtime.h"

namespace rt {

// Float samples, interleaved when stereo. Its samples must not change once it is played.
struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    int channels = 1;  // 1 or 2
    std::vector<float> samples;

    int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
    double length() const { return sampleRate > 0 ? double(frames()) / sampleRate : 0.0; }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Mixes every playing voice into float stereo at 48 kHz through a tree of groups.
// Frame-thread API. The device callback mixes on its own thread; changes reach it through a
// lock-free queue, so it never waits for the frame thread and never allocates.
class AudioMixer : public Service {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kMaxVoices = 64;
    static constexpr int kMaxGroups = 32;
    static constexpr int kMasterGroup = 0;
    // Decibel values at or below this are silence.
    static constexpr float kSilentDb = -80.0f;

    // Device: the sound card, or Silent with one line on stdout when there is none.
    // Offline: nothing plays until Render is called (tests, tools).
    // Silent: no output; voices advance by the wall clock at each EndFrame.
    enum class Mode { Device, Offline, Silent };

    using VoiceId = uint64_t;  // 0: no voice

    struct VoiceParams {
        float volume = 1.0f;
        bool loop = false;
        int group = kMasterGroup;
        bool paused = false;
        double startSeconds = 0.0;
    };

    // `openLater`: a Device mixer leaves the card closed until OpenDevice; its voices wait.
    explicit AudioMixer(Mode mode = Mode::Device, bool openLater = false);
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The mode in effect (a Device mixer without a device reports Silent).
    Mode mode() const { return mode_; }
    // Unique per mixer made in this process; voice ids are only meaningful with it.
    uint64_t serial() const { return serial_; }

    // 0 for dB <= -80, else 10^(dB/20).
    static float DecibelsToGain(float dB);

    // Groups. "Master" (id 0) exists from the start. Adding an existing name returns its id;
    // an unknown parent or a full table returns -1.
    int AddGroup(const std::string& name, std::string_view parent = "Master");
    int FindGroup(std::string_view name) const;
    const std::string& GroupName(int group) const;
    // The group's own volume in dB (0 by default).
    void SetGroupVolume(int group, float dB);
    float GroupVolume(int group) const;
    // Product of the gains of the group and all its parents.
    float GroupGain(int group) const;

    // Exposed parameters: a name bound to a group's volume in dB.
    bool ExposeParameter(const std::string& name, int group);
    // False (and nothing changes) for a name that is not exposed.
    bool SetFloat(std::string_view name, float dB);
    // Told of every exposed parameter set, after it is set (tests, tools).
    std::function<void(std::string_view name, float dB)> onParameterSet;
    bool GetFloat(std::string_view name, float* dB) const;

    // Voices. Start returns 0 for an empty clip; when all voices are busy the oldest
    // non-looping voice is taken over, and with none such nothing starts.
    VoiceId Start(AudioClipPtr clip, const VoiceParams& params);
    void Stop(VoiceId v);
    void SetPaused(VoiceId v, bool paused);
    void SetVolume(VoiceId v, float volume);
    void SetLoop(VoiceId v, bool loop);
    void Seek(VoiceId v, double seconds);
    // Playing or paused (a non-looping voice ends after its last frame).
    bool IsActive(VoiceId v) const;
    bool IsPaused(VoiceId v) const;
    // Position in the clip in seconds; 0 for a voice that is not active.
    double Position(VoiceId v) const;
    int ActiveVoices() const;

    // The master limiter's ceiling: no output sample is louder (-1 dBFS).
    static constexpr float kLimiterCeiling = 0.891f;
    // Mixes the next `frames` frames into out (interleaved stereo, 2 * frames floats), through
    // the master limiter: a mix below the ceiling passes unchanged; a louder one is turned
    // down at once to the ceiling and comes back up smoothly. Offline mode's clock; with a
    // device playing it only writes silence.
    void Render(float* out, int frames);
    // Moves every voice on by this many seconds without producing sound (Silent's clock);
    // nothing with a device playing.
    void Advance(double seconds);

    // Releases finished voices' clips and hands on changes that waited for room in the queue;
    // Silent mode also advances by the wall clock.
    void EndFrame() override;

    // Opens the sound card of a Device mixer made to open later (a window does once its first
    // frame is up: opening a card can take a while); nothing otherwise or a second time.
    void OpenDevice();

private:
    friend struct AudioMixerDevice;
    struct Voice;
    struct Command;
    struct MixingSide;
    // A voice as the frame thread knows it: what it asked for, and its commands' numbers in
    // the queue, to tell which of them the mixing side has applied.
    struct Slot {
        AudioClipPtr clip;  // alive while the mixing side may read it
        uint32_t gen = 0;
        uint64_t order = 0;    // the oldest one-shot is taken over first
        uint64_t started = 0;  // the command that started it
        uint64_t moved = 0;    // the last command that set its position
        uint64_t touched = 0;  // its last command
        double pos = 0.0;      // in clip frames, as `moved` set it
        float volume = 1.0f;
        int group = 0;
        bool live = false;  // started and not stopped; it may have ended on its own since
        bool paused = false;
        bool loop = false;
    };
    // A clip let go of that the mixing side reads until it applies command `until`.
    struct Retired {
        uint64_t until;
        AudioClipPtr clip;
    };
    struct Group {
        std::string name;
        int parent = -1;
        float dB = 0.0f;
    };
    struct Param {
        std::string name;
        int group = 0;
    };

    // Commands the mixing side has applied and published the effects of.
    uint64_t Applied() const;
    // The slot's voice plays or waits to, as far as the frame thread can tell.
    bool Playing(size_t slot) const;
    // The slot of a playing voice, or -1.
    int Find(VoiceId v) const;
    int SlotToStart() const;
    void RecomputeGains();
    // Hands a change to the mixing side after every earlier one; returns its number.
    uint64_t Send(const Command& c);
    void SendToVoice(int slot, Command c);
    void FlushBacklog();
    void ReleaseClips();
    // The device's thread: mixes the next buffer.
    static void Callback(void* self, uint8_t* stream, int len);

    Mode mode_;
    uint64_t serial_;
    uint32_t device_ = 0;
    bool deviceTried_ = false;
    bool deviceRuns_ = false;  // a device thread mixes: the frame thread must not
    std::unique_ptr<MixingSide> mixing_;
    // The frame thread's own.
    std::array<Slot, kMaxVoices> slots_{};
    std::array<float, kMaxGroups> groupGain_{};  // effective gain of each group
    std::vector<Group> groups_;
    std::vector<Param> params_;
    std::vector<Command> backlog_;  // waiting for room in the queue while a device plays
    size_t backlogDone_ = 0;        // how many of them are in the queue
    std::vector<Retired> retired_;
    uint64_t sent_ = 0;  // commands made, the backlog's included
    uint64_t order_ = 0;
    double lastWall_ = -1.0;
};

// A group of a mixer, as scene data refers to one: the mixer owns it.
struct AudioMixerGroup {
    AudioMixer* mixer = nullptr;
    int group = -1;
    // The named group of the runtime's mixer (an empty reference without a mixer).
    static AudioMixerGroup Of(Runtime& runtime, std::string_view name);
};

// Plays clips through the scene's mixer service (a no-op when none is registered).
// Deactivating the object stops it; activating it with playOnAwake plays the clip.
class AudioSource : public Component {
public:
    AudioSource() : Component(false) {}

    AudioClipPtr clip;
    bool playOnAwake = false;
    // Mixer group name; "" or an unknown name plays through "Master".
    std::string output;

    float volume() const { return volume_; }
    // Clamped to [0, 1]; applies at once to everything the source is playing.
    void setVolume(float v);
    bool loop() const { return loop_; }
    void setLoop(bool on);

    // Starts the clip from the beginning; after Pause continues where it was.
    void Play();
    // An extra voice that overlaps everything else and ends on its own.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    // Holds every voice of the source, keeping positions.
    void Pause();
    // Ends every voice; the next Play starts at 0.
    void Stop();
    // Something of the source is sounding (not paused).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Position of the clip started by Play, in seconds.
    double time() const;
    void setTime(double seconds);

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    struct Shot {
        AudioMixer::VoiceId id;
        float scale;
    };
    AudioMixer* Mixer();
    int Group(AudioMixer& m);

    float volume_ = 1.0f;
    bool loop_ = false;
    bool paused_ = false;
    bool warnedGroup_ = false;
    AudioMixer::VoiceId main_ = 0;
    uint64_t mixerSerial_ = 0;  // mixer the voice ids belong to
    std::vector<Shot> shots_;
};

}  // namespace rt
