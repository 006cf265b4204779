#pragma once
// A CPU-side bitmap, RGBA8 or coverage only (the font atlas). The renderer uploads it and
// uploads it again whenever `version` changes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

// A number no other bitmap of the process has had: tells a bitmap from a later one that took
// its address (the renderer's texture cache).
uint64_t NewBitmapUid();

struct Bitmap {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, first row at the top
    // Instead of rgba: width * height bytes, drawn as white at that alpha. A quarter of the
    // memory, here and on the GPU, for images that are only a shape.
    std::vector<uint8_t> coverage;
    uint64_t version = 1;
    bool linearFilter = true;
    uint64_t uid = NewBitmapUid();
};

using ImagePtr = std::shared_ptr<Bitmap>;

// A bitmap drawn this frame, by plain pointer: whoever set it keeps the bitmap alive while it
// is drawn, so passing quads around costs no reference counting.
class ImageRef {
public:
    ImageRef() = default;
    ImageRef(std::nullptr_t) {}
    ImageRef(const ImagePtr& p) : p_(p.get()) {}
    ImageRef(const Bitmap* p) : p_(p) {}
    const Bitmap* get() const { return p_; }
    const Bitmap* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(ImageRef a, ImageRef b) { return a.p_ == b.p_; }

private:
    const Bitmap* p_ = nullptr;
};

}  // namespace rt
