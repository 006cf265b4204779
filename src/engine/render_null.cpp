// The headless renderer: works out each frame and keeps its counts.
#include "engine/render_internal.h"

namespace rt {

Renderer::~Renderer() = default;

void NullRenderer::Render(Scene& scene, int width, int height) {
    detail::FrameList list;
    detail::BuildFrame(scene, width, height, ui_, list);
    stats_ = list.stats;
    ++frames_;
}

}  // namespace rt
