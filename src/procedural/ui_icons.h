#pragma once
// Icons of the menus: white shapes on a clear ground, tinted by the image that shows them.
// Made once on first use, from any thread; MakeBand makes them ahead a band of rows at a time.
#include "platform/image.h"

namespace icons {

rt::ImagePtr SoundOn();   // a speaker with two waves
rt::ImagePtr SoundOff();  // the speaker with a cross
rt::ImagePtr Star();      // five points
rt::ImagePtr Gift();      // a box with a bow
rt::ImagePtr Shirt();     // a T-shirt
rt::ImagePtr Trophy();    // a cup with two handles

enum class Icon { SoundOn, SoundOff, Star, Gift, Shirt, Trophy };
inline constexpr int kIconCount = 6;
inline constexpr int kBandRows = 16;  // of 128: the star's band takes about 2 ms

// Makes the next band of the first icon not finished yet; false once every icon is.
bool MakeBand();
// A fresh copy of the icon drawn `bandRows` rows at a time (checks, benchmarks).
rt::ImagePtr Draw(Icon which, int bandRows);

}  // namespace icons
