// Scene data of the first run: a game scene with the control lesson over the road.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/types.h"
#include "game_scene/Player_Control_Lesson.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/game_parts.h"

namespace scenes {

using rt::ui::Anchor;
using rt::ui::At;

namespace {

// A white double-headed arrow with a dark rim and a fingertip at its middle, pointing along
// x (or y when `vertical`), drawn on a square sprite.
rt::ImagePtr MakeSwipeArrow(bool vertical) {
    constexpr int kSize = 128;
    auto img = std::make_shared<rt::Bitmap>();
    img->name = vertical ? "swipe_updown" : "swipe_leftright";
    img->width = img->height = kSize;
    img->rgba.assign(size_t(kSize * kSize * 4), 0);
    // Distance to the shape in sprite pixels (negative inside), in the arrow's own frame:
    // u along the arrow, v across, both centred.
    auto distance = [](float u, float v) {
        const float au = std::fabs(u), av = std::fabs(v);
        const float shaft = std::max(au - 40.0f, av - 7.0f);
        // A head: the triangle from the tip (|u| = 60) back to |u| = 34, 26 wide each side.
        const float back = 34.0f - au;
        const float slope =
            (av * 26.0f + (au - 60.0f) * 26.0f) / std::sqrt(26.0f * 26.0f + 26.0f * 26.0f);
        const float head = std::max(back, slope);
        const float finger = std::sqrt(u * u + v * v) - 15.0f;
        return std::min({shaft, head, finger});
    };
    const glm::vec3 ink(0.13f, 0.11f, 0.2f);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float fill = 0.0f, rim = 0.0f;
            for (int s = 0; s < 16; ++s) {
                const float px = x + (s % 4 + 0.5f) / 4.0f - kSize * 0.5f;
                const float py = y + (s / 4 + 0.5f) / 4.0f - kSize * 0.5f;
                const float d = vertical ? distance(py, px) : distance(px, py);
                if (d <= 0.0f) fill += 1.0f / 16.0f;
                if (d <= 5.0f) rim += 1.0f / 16.0f;
            }
            // White over an ink rim; the rim's alpha is the coverage of the grown shape.
            const glm::vec3 c = ink + (glm::vec3(1.0f) - ink) * (rim > 0.0f ? fill / rim : 0.0f);
            uint8_t* p = &img->rgba[size_t((y * kSize + x) * 4)];
            p[0] = static_cast<uint8_t>(std::lround(c.r * 255.0f));
            p[1] = static_cast<uint8_t>(std::lround(c.g * 255.0f));
            p[2] = static_cast<uint8_t>(std::lround(c.b * 255.0f));
            p[3] = static_cast<uint8_t>(std::lround(rim * 255.0f));
        }
    }
    return img;
}

// One hint: the arrow and a caption under it, hidden until the lesson shows it; neither
// takes the pointer, so swipes over it reach the runner.
rt::GameObject& AddHint(rt::GameObject& lesson, const char* name, bool vertical,
                        const char* caption) {
    rt::GameObject& hint = rt::ui::Group(lesson, name, At(Anchor::Center, {0, 240}, {900, 600}));
    rt::ui::Landscape(hint, At(Anchor::Center, {0, 100}, {900, 600}));
    rt::GameObject& arrow = rt::ui::Group(hint, "Arrow", At(Anchor::Top, {0, 0}, {440, 440}));
    auto& img = arrow.AddComponent<rt::Image>(MakeSwipeArrow(vertical));
    img.raycastTarget = false;
    auto& text = rt::ui::Label(hint, "Caption", caption, At(Anchor::Bottom, {0, 20}, {900, 110}),
                               72.0f, rt::ui::colors::kWhite);
    text.shrinkToFit = true;
    text.raycastTarget = false;
    hint.SetActive(false);
    return hint;
}

}  // namespace

void AddControlLesson(rt::Scene& scene) {
    // Under the HUD and the pause panel: a pause dims the hint showing with the road.
    rt::Canvas& canvas = GameCanvas(scene, "LessonCanvas", -1);
    rt::GameObject& lesson = rt::ui::Group(canvas.gameObject(), "ControlLesson", rt::ui::Fill());
    AddHint(lesson, "UpDown", true, "SWIPE UP / DOWN");
    AddHint(lesson, "LeftRight", false, "SWIPE LEFT / RIGHT");
    lesson.AddComponent<Player_Control_Lesson>();
}

}  // namespace scenes
