// The settings panel of the main menu: a dialog of two volume sliders, two switches, the
// swipe length's three choices and CLOSE, in two columns on a landscape screen.
#include <array>
#include <string>

#include "ads/BannerInset.h"
#include "game_scene/PlayerSettings.h"
#include "menu/SettingsPanel.h"
#include "platform/ui.h"
#include "scenes/menu_parts.h"

namespace scenes {

namespace {

// Every control is at least 130 tall: big enough for a thumb on the smallest screens.
constexpr float kRowWidth = 840.0f, kRowHeight = 140.0f;
const glm::vec4 kOffColor = rt::ui::Hex(0x3A3F5C);

// A row of the card: at `portraitY` below its top, or on a landscape screen in column
// `column` (-1 left, 1 right) at `landscapeY`.
rt::GameObject& Row(rt::GameObject& card, const std::string& name, float portraitY, float column,
                    float landscapeY, float height = kRowHeight) {
    rt::GameObject& row =
        rt::ui::Group(card, name + "Row", At(Anchor::Top, {0, portraitY}, {kRowWidth, height}));
    rt::ui::Landscape(row, At(Anchor::Top, {column * 440.0f, landscapeY}, {kRowWidth, height}));
    return row;
}

void RowLabel(rt::GameObject& row, const std::string& text, float width) {
    rt::ui::Label(row, "Caption", text, At(Anchor::Left, {0, 0}, {width, 90}), 50.0f,
                  colors::kWhite, rt::TextAlign::Left)
        .shrinkToFit = true;
}

// A volume row: caption, a draggable bar with a knob and the value in percent. The bar takes
// touches over the whole row's height but shows as a thinner track.
rt::Slider& VolumeRow(rt::GameObject& row, const std::string& name, const std::string& caption,
                      rt::Text*& valueText) {
    RowLabel(row, caption, 240);
    rt::Slider& bar = rt::ui::ProgressBar(row, name, At(Anchor::Left, {250, 0}, {360, 130}),
                                          colors::kBlue, glm::vec4(0.0f), true);
    rt::GameObject& b = bar.gameObject();
    rt::GameObject& area = *b.child(0);  // the fill's area
    area.GetComponent<rt::UiRect>()->Stretch(0, 41, 0, 41);
    auto& track = area.AddComponent<rt::Image>(nullptr, kOffColor);
    track.SetRounded(24.0f);
    track.raycastTarget = false;
    if (auto* fill = bar.fillRect->gameObject().GetComponent<rt::Image>()) fill->SetRounded(24.0f);
    rt::GameObject& knob = rt::ui::Group(b, "Handle", At(Anchor::Left, {0, 0}, {96, 96}));
    rt::UiRect& knobRect = *knob.GetComponent<rt::UiRect>();
    knobRect.pivot = {0.5f, 0.5f};
    rt::Image& face = rt::ui::Panel(knob, "Face", Fill(), colors::kWhite, 48.0f);
    face.raycastTarget = false;
    bar.handleRect = &knobRect;
    valueText = &rt::ui::Label(row, "Value", "100%", At(Anchor::Right, {0, 0}, {150, 80}), 46.0f,
                               colors::kYellow, rt::TextAlign::Right);
    valueText->shrinkToFit = true;
    return bar;
}

// A switch row: caption and an OFF pill that shows a green ON face while on.
rt::Toggle& SwitchRow(rt::GameObject& row, const std::string& name, const std::string& caption) {
    RowLabel(row, caption, 560);
    rt::Image& pill =
        rt::ui::Panel(row, name, At(Anchor::Right, {0, 0}, {230, 130}), kOffColor, 65.0f, false);
    rt::GameObject& p = pill.gameObject();
    rt::ui::Label(p, "Off", "OFF", Fill(14), 48.0f, rt::ui::Hex(0xB8C4FF)).shrinkToFit = true;
    rt::Image& on = rt::ui::Panel(p, "On", Fill(), colors::kGreen, 65.0f, false);
    on.raycastTarget = false;
    rt::ui::Label(on.gameObject(), "Text", "ON", Fill(14), 48.0f).shrinkToFit = true;
    auto& toggle = p.AddComponent<rt::Toggle>();
    toggle.checkmark = &on.gameObject();
    return toggle;
}

// The opener's picture: three sliders, their knobs at different places.
void SlidersIcon(rt::GameObject& button) {
    rt::GameObject& icon = rt::ui::Group(button, "Icon", At(Anchor::Center, {0, 4}, {76, 70}));
    const float knobs[] = {-18.0f, 16.0f, -4.0f};
    for (int i = 0; i < 3; ++i) {
        const float y = 25.0f - 25.0f * i;
        rt::ui::Panel(icon, "Line", At(Anchor::Center, {0, y}, {76, 8}), colors::kWhite, 4.0f,
                      false)
            .raycastTarget = false;
        rt::ui::Panel(icon, "Knob", At(Anchor::Center, {knobs[i], y}, {22, 22}), colors::kWhite,
                      11.0f, false)
            .raycastTarget = false;
    }
}

}  // namespace

void AddSettingsPanel(rt::GameObject& root, rt::Button& opener) {
    rt::GameObject& belowBanner = rt::ui::Group(root, "SettingsBelowBanner", Fill());
    belowBanner.AddComponent<BannerInset>();
    Dialog d = AddDialog(belowBanner, "Settings", {960, 1300});
    rt::ui::Landscape(d.card, At(Anchor::Center, {0, 0}, {1760, 780}));
    rt::GameObject& c = d.card;
    SlidersIcon(opener.gameObject());
    auto& panel = opener.gameObject().AddComponent<SettingsPanel>();
    panel.panel = &d.root;
    opener.AddListener([&panel] { panel.Open(); });

    rt::ui::Label(c, "Title", "SETTINGS", At(Anchor::Top, {0, -50}, {800, 110}), 90.0f,
                  colors::kYellow)
        .shrinkToFit = true;
    panel.music =
        &VolumeRow(Row(c, "Music", -190, -1, -180), "MusicVolume", "MUSIC", panel.musicText);
    panel.music->onValueChanged.push_back([&panel](float v) { panel.SetMusic(v); });
    panel.effects = &VolumeRow(Row(c, "Effects", -350, -1, -340), "EffectsVolume", "EFFECTS",
                               panel.effectsText);
    panel.effects->onValueChanged.push_back([&panel](float v) { panel.SetEffects(v); });
    panel.reducedMotion =
        &SwitchRow(Row(c, "ReducedMotion", -510, 1, -180), "ReducedMotion", "REDUCED MOTION");
    panel.reducedMotion->onValueChanged.push_back(
        [&panel](bool on) { panel.SetReducedMotion(on); });
    panel.highContrast =
        &SwitchRow(Row(c, "HighContrast", -670, 1, -340), "HighContrast", "HIGH CONTRAST");
    panel.highContrast->onValueChanged.push_back([&panel](bool on) { panel.SetHighContrast(on); });

    // The swipe's length: its caption over three choices, a bar under the chosen one.
    rt::GameObject& swipe = Row(c, "Swipe", -840, -1, -500, 230);
    rt::ui::Label(swipe, "Caption", "SWIPE LENGTH", At(Anchor::TopLeft, {0, 0}, {600, 80}), 50.0f,
                  colors::kWhite, rt::TextAlign::Left)
        .shrinkToFit = true;
    const std::array<const char*, 3> names = {"SwipeShort", "SwipeNormal", "SwipeLong"};
    const std::array<const char*, 3> labels = {"SHORT", "NORMAL", "LONG"};
    for (int i = 0; i < 3; ++i) {
        const auto choice = settings::Swipe(i);
        auto& b = rt::ui::TextButton(
            swipe, names[size_t(i)], labels[size_t(i)],
            At(Anchor::Bottom, {-280.0f + 280.0f * i, 10}, {250, 130}), colors::kPurple,
            [&panel, choice] { panel.ChooseSwipe(choice); }, 44.0f);
        rt::GameObject& chosen =
            rt::ui::Group(b.gameObject(), "Chosen", At(Anchor::Bottom, {0, -14}, {190, 12}));
        rt::ui::Panel(chosen, "Bar", Fill(), colors::kYellow, 6.0f, false).raycastTarget = false;
        panel.swipeChosen[size_t(i)] = &chosen;
    }

    auto& close =
        rt::ui::TextButton(c, "SettingsClose", "CLOSE", At(Anchor::Bottom, {0, 50}, {440, 140}),
                           colors::kBlue, [&panel] { panel.Close(); });
    rt::ui::Landscape(close.gameObject(), At(Anchor::Bottom, {440, 50}, {440, 140}));
    close.back = true;
    d.root.SetActive(false);
}

}  // namespace scenes
