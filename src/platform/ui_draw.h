#pragma once
// What the user interface hands the renderer each frame: textured quads in draw order.
#include <vector>

#include "common/types.h"
#include "platform/image.h"

namespace rt {

class Camera;

struct UiQuad {
    // Screen pixels, origin at the bottom-left, y up.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Texture coordinates (v = 0 at the image's top row).
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    glm::vec4 color{1.0f};
    ImageRef image;  // null: plain colour
};

// One canvas' quads. Overlay canvases are drawn over everything; a canvas in camera mode is
// drawn right after that camera's scene pass, and only if its layer is in the camera's mask.
struct UiLayer {
    int sortOrder = 0;
    Camera* camera = nullptr;  // null: overlay
    int layer = 5;
    std::vector<UiQuad> quads;
    // Quads their source keeps from frame to frame (the UI system's), drawn instead of `quads`.
    const std::vector<UiQuad>* kept = nullptr;
    const std::vector<UiQuad>& drawn() const { return kept ? *kept : quads; }
};

}  // namespace rt
