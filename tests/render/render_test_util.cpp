#include "render_test_util.h"

#include <cstdlib>

namespace rtest {

Gl& Gl::Get() {
    // Kept to the end of the process on purpose: closing the last GL window unloads the driver,
    // whose own allocations would then read as leaks.
    static Gl& gl = *[] {
        Gl* made = new Gl;
        Gl& g = *made;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        rt::WindowOptions o;
        o.hidden = true;
        o.width = 540;
        o.height = 960;
        g.window = rt::Window::Create(o, &g.why);
        if (g.window) g.renderer = rt::GlRenderer::Create(&g.why);
        return made;
    }();
    return gl;
}

}  // namespace rtest
