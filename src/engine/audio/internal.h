#pragma once
// The mixer's device side, for tests that play the sound card's part on a thread of their own.
#include <cstdint>

#include "platform/audio.h"

namespace rt {

struct AudioMixerDevice {
    // Marks a Device mixer made to open later as open: from then on only Callback mixes.
    static void Open(AudioMixer& mixer);
    // What the sound card's thread calls for each buffer of `frames` stereo frames.
    static void Callback(AudioMixer& mixer, float* out, int frames);
};

}  // namespace rt
