// Clips of the menu chicken that a timeline plays.
#include "procedural/anim_characters.h"
#include "procedural/anim_clips.h"

namespace anim {

rt::ClipPtr MenuChickenEntrance() {
    static const rt::ClipPtr clip = [] {
        auto c = detail::NewClip("menu_entrance", 1.2f, false);
        c->Pos("", 0.0f, Vector3(0, 2.6f, 0))
            .Pos("", 0.45f, Vector3(0))
            .Pos("", 0.62f, Vector3(0, 0.22f, 0))
            .Pos("", 0.8f, Vector3(0))
            .Pos("", 1.2f, Vector3(0));
        // A turn and a quarter, keyed every quarter so the turn keeps its way round.
        for (int i = 0; i <= 5; ++i)
            c->Euler("", 0.16f * static_cast<float>(i),
                     Vector3(0, -90.0f * static_cast<float>(5 - i), 0));
        c->Euler("", 1.2f, Vector3(0));
        c->Scale("", 0.0f, Vector3(0.9f, 1.1f, 0.9f))
            .Scale("", 0.45f, Vector3(1.18f, 0.78f, 1.18f))
            .Scale("", 0.62f, Vector3(0.94f, 1.08f, 0.94f))
            .Scale("", 0.8f, Vector3(1.05f, 0.96f, 1.05f))
            .Scale("", 1.0f, Vector3(1.0f));
        return rt::ClipPtr(c);
    }();
    return clip;
}

}  // namespace anim
