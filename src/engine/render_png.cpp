// One picture of the running scene, drawn in a hidden window.
#include "platform/render.h"
#include "platform/window.h"

namespace rt {

bool RenderSceneToPng(Runtime& runtime, const std::string& path, int width, int height,
                      std::string* error, const UiSource& ui) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (width <= 0 || height <= 0) return fail("the picture size must be positive");
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.hidden = true;
    o.resizable = false;
    std::string err;
    auto window = Window::Create(o, &err);
    if (!window) return fail(err);
    auto renderer = GlRenderer::Create(&err);
    if (!renderer) return fail(err);
    renderer->SetUiSource(ui);
    // Hidden windows may get a drawable of another size; draw at the size asked for when it fits.
    const int w = std::min(width, std::max(1, window->drawableWidth()));
    const int h = std::min(height, std::max(1, window->drawableHeight()));
    renderer->Render(runtime.scene(), w, h);
    if (!renderer->SaveScreenshot(path)) return fail("cannot write " + path);
    return true;
}

}  // namespace rt
