#pragma once
// Icons of the menus: white shapes on a clear ground, tinted by the image that shows them.
// Made once on first use, from any thread.
#include "platform/image.h"

namespace icons {

rt::ImagePtr SoundOn();   // a speaker with two waves
rt::ImagePtr SoundOff();  // the speaker with a cross
rt::ImagePtr Star();      // five points
rt::ImagePtr Gift();      // a box with a bow
rt::ImagePtr Shirt();     // a T-shirt

}  // namespace icons
