#pragma once
// A CPU-side RGBA8 bitmap (textures, sprites, the font atlas). The renderer uploads it and
// uploads it again whenever `version` changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

struct Bitmap {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, first row at the top
    uint64_t version = 1;
    bool linearFilter = true;
};

using ImagePtr = std::shared_ptr<Bitmap>;

}  // namespace rt
