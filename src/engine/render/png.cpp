// One picture of the running scene, drawn in a hidden window.
#include <SDL.h>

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
    // Whoever drew before keeps their context current afterwards.
    SDL_Window* prevWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext prevContext = SDL_GL_GetCurrentContext();
    struct Restore {
        SDL_Window* w;
        SDL_GLContext c;
        ~Restore() {
            if (w && c) SDL_GL_MakeCurrent(w, c);
        }
    } restore{prevWindow, prevContext};
    // One hidden window serves every picture of the process, made again only for a new size.
    // It is kept to the end on purpose: closing the last GL window unloads the driver.
    struct Target {
        std::unique_ptr<Window> window;
        std::unique_ptr<GlRenderer> renderer;
        int width = 0, height = 0;
    };
    static Target& target = *new Target;
    if (!target.renderer || target.width != width || target.height != height) {
        if (target.window) target.window->MakeCurrent();  // the old renderer frees its own
        target.renderer.reset();
        target.window.reset();
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.hidden = true;
        o.resizable = false;
        std::string err;
        target.window = Window::Create(o, &err);
        if (!target.window) return fail(err);
        target.renderer = GlRenderer::Create(&err);
        if (!target.renderer) {
            target.window.reset();
            return fail(err);
        }
        target.width = width;
        target.height = height;
    }
    Window* window = target.window.get();
    GlRenderer* renderer = target.renderer.get();
    window->MakeCurrent();
    renderer->SetUiSource(ui);
    // Hidden windows may get a drawable of another size; draw at the size asked for when it fits.
    const int w = std::min(width, std::max(1, window->drawableWidth()));
    const int h = std::min(height, std::max(1, window->drawableHeight()));
    renderer->Render(runtime.scene(), w, h);
    std::string why;
    if (!renderer->SaveScreenshot(path, &why)) return fail("cannot write " + path + ": " + why);
    return true;
}

}  // namespace rt
