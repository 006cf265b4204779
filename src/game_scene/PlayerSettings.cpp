/*
 * Reads the player's settings from the store, falling back on defaults for bad values, and puts
 * them into effect. Read and Write deal only with the store; Apply sets the mixer volumes and the
 * swipe threshold and remembers the settings for Current. Reduced motion and high contrast also
 * have their own direct reads. HighContrastLook uses one of these at its start to swap its
 * object's materials for bright copies, shared through one cache.
 */
#include "game_scene/PlayerSettings.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "procedural/sounds.h"
#include "run/SwipeManager.h"
#include "track/CarsGO.h"

namespace settings {

namespace {

// The levels SetUpGameMixer gives music and effects: what a full volume keeps.
constexpr float kMusicFullDb = -8.0f;
constexpr float kEffectsFullDb = -4.0f;

// Passed to GetInt as its default. It lies below the ranges used here, so a key that yields it
// fails the range test and gets the fallback.
constexpr int32_t kWrongType = std::numeric_limits<int32_t>::min();

// The key's int when it is in [lo, hi]; else the default, said once per key and process.
int32_t ReadInRange(const rt::Store& store, const char* key, int32_t lo, int32_t hi,
                    int32_t fallback) {
    // A missing key is normal, so it gets the default without a message.
    if (!store.HasKey(key)) return fallback;
    const int32_t v = store.GetInt(key, kWrongType);
    if (v >= lo && v <= hi) return v;
    // Shared by all callers: a key reported through ReducedMotion stays quiet in a later Read. The
    // list has no lock, so calls must not overlap between threads.
    static std::vector<std::string> told;
    for (const std::string& k : told)
        if (k == key) return fallback;
    told.emplace_back(key);
    std::fprintf(stderr, "settings: \"%s\" holds no value in %d..%d; using %d\n", key, lo, hi,
                 fallback);
    return fallback;
}

void Expose(rt::AudioMixer& mixer, const char* param, const char* group, float dB) {
    const int g = mixer.FindGroup(group);
    // A mixer without this group is left alone.
    if (g < 0) return;
    mixer.ExposeParameter(param, g);
    mixer.SetFloat(param, dB);
}

}  // namespace

PlayerSettings Read(const rt::Store& store) {
    // A default-built copy supplies the fallbacks, so the defaults are set in PlayerSettings
    // itself.
    const PlayerSettings d;
    PlayerSettings s;
    s.musicVolume = ReadInRange(store, kMusicVolumeKey, 0, 100, d.musicVolume);
    s.effectsVolume = ReadInRange(store, kEffectsVolumeKey, 0, 100, d.effectsVolume);
    s.reducedMotion = ReadInRange(store, kReducedMotionKey, 0, 1, d.reducedMotion) == 1;
    s.highContrast = ReadInRange(store, kHighContrastKey, 0, 1, d.highContrast) == 1;
    // The range test makes the cast valid, provided Short and Long stay the lowest and highest
    // values of the enum.
    s.swipe = Swipe(ReadInRange(store, kSwipeKey, int32_t(Swipe::Short), int32_t(Swipe::Long),
                                int32_t(d.swipe)));
    return s;
}

// Values are stored unchecked; one out of range would come back from Read as the default.
void Write(rt::Store& store, const PlayerSettings& s) {
    store.SetInt(kMusicVolumeKey, s.musicVolume);
    store.SetInt(kEffectsVolumeKey, s.effectsVolume);
    store.SetInt(kReducedMotionKey, s.reducedMotion ? 1 : 0);
    store.SetInt(kHighContrastKey, s.highContrast ? 1 : 0);
    store.SetInt(kSwipeKey, int32_t(s.swipe));
}

bool ReducedMotion(const rt::Store& store) {
    // The fallback is a plain 0 here and in HighContrast, not taken from PlayerSettings, so a
    // changed default there must be repeated in both.
    return ReadInRange(store, kReducedMotionKey, 0, 1, 0) == 1;
}

bool HighContrast(const rt::Store& store) {
    return ReadInRange(store, kHighContrastKey, 0, 1, 0) == 1;
}

// Turns a percentage of amplitude into decibels below the full level: 50 with a full level of -8
// gives -8 - 6.02 = -14.02. Zero needs its own case, since its logarithm is minus infinity.
float VolumeDb(int32_t percent, float fullDb) {
    if (percent <= 0) return rt::AudioMixer::kSilentDb;
    if (percent >= 100) return fullDb;
    return fullDb + 20.0f * std::log10(float(percent) / 100.0f);
}

float SwipePixels(Swipe s) {
    switch (s) {
        case Swipe::Short:
            return 16.0f;
        case Swipe::Long:
            return 48.0f;
        case Swipe::Normal:
            // Normal leaves the switch and uses the threshold SwipeManager defines, as would a
            // value outside the enum.
            break;
    }
    return SwipeManager::kThreshold;
}

void ApplyVolumes(rt::AudioMixer& mixer, const PlayerSettings& s) {
    const float music = VolumeDb(s.musicVolume, kMusicFullDb);
    const float effects = VolumeDb(s.effectsVolume, kEffectsFullDb);
    Expose(mixer, kMenuMusicParam, scenes::kGroupMenuMusic, music);
    Expose(mixer, kGameMusicParam, scenes::kGroupGameMusic, music);
    Expose(mixer, kMenuEffectsParam, scenes::kGroupMenuEffects, effects);
    Expose(mixer, kGameEffectsParam, scenes::kGroupGameEffects, effects);
}

namespace {
// Holds the defaults until the first Apply.
PlayerSettings& InEffect() {
    static PlayerSettings current;
    return current;
}
}  // namespace

void Apply(rt::Runtime& runtime, const PlayerSettings& s) {
    // Without a mixer the volumes are skipped, but the swipe length and Current still change.
    if (auto* mixer = runtime.service<rt::AudioMixer>()) ApplyVolumes(*mixer, s);
    SwipeManager::threshold = SwipePixels(s.swipe);
    InEffect() = s;
}

const PlayerSettings& Current() {
    return InEffect();
}

}  // namespace settings

namespace {

// One bright copy per material: pieces that shared a material still share one.
rt::MaterialPtr Bright(const rt::MaterialPtr& m) {
    if (!m) return m;
    static std::unordered_map<uint64_t, rt::MaterialPtr> copies;
    // A new id gets an empty slot, and the reference fills it in place. The map is never emptied,
    // so the copies last as long as the process.
    rt::MaterialPtr& copy = copies[m->id()];
    if (!copy) {
        // Blue against the grey road and the gold coins reads for every kind of colour
        // blindness; the glow keeps it clear in the fog too.
        constexpr glm::vec3 kBlue(0.15f, 0.5f, 1.0f);
        copy = std::make_shared<rt::Material>(*m);
        // A quarter of the old colour and three quarters blue, with alpha kept: a mid grey of 0.5
        // becomes about (0.24, 0.5, 0.88).
        copy->color = glm::vec4(glm::mix(glm::vec3(m->color), kBlue, 0.75f), m->color.a);
        copy->emissive = m->emissive + 0.5f * kBlue;
        copy->name = m->name + " (high contrast)";
    }
    return copy;
}

}  // namespace

void HighContrastLook::Start() {
    // Read once, at the start: switching the setting later does not recolour an object that has
    // already started.
    if (!settings::HighContrast(runtime().store())) return;
    std::vector<rt::RenderComponent*> renderers;
    gameObject().GetComponentsInChildren(renderers, true);
    for (rt::RenderComponent* r : renderers) Recolour(*r);
    // CarsGO holds a material list of its own. Through the cache, a material found both there and
    // on a renderer gets the same bright copy.
    if (auto* car = GetComponent<CarsGO>())
        for (rt::MaterialPtr& m : car->material) m = Bright(m);
}

void HighContrastLook::Recolour(rt::RenderComponent& r) {
    // Replaces the pointers, not the materials, so other objects using the originals keep their
    // colours.
    for (rt::MaterialPtr& m : r.materials) m = Bright(m);
}
