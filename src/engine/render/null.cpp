// The headless renderer: works out each frame and keeps its counts.
#include "engine/render/internal.h"

namespace rt {

Renderer::~Renderer() = default;

NullRenderer::NullRenderer() : list_(std::make_unique<detail::FrameList>()) {}
NullRenderer::~NullRenderer() = default;

void NullRenderer::Render(Scene& scene, int width, int height) {
    detail::BuildFrame(scene, width, height, ui_, *list_);
    stats_ = list_->stats;
    ++frames_;
}

}  // namespace rt
