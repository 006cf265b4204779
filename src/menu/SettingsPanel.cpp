/*
 * Connects the settings controls to the saved store and the running game. Volume changes are heard
 * at once but only marked for saving; they are written when the sliders are let go, the panel
 * closes or the object is deactivated. The switches and the swipe choice are written straight
 * away. The current settings are shared by all handlers and read afresh on opening.
 */
#include "menu/SettingsPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "menu/SpriteSpin.h"
#include "platform/runtime.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace {

int32_t Percent(float fraction) {
    // NaN would pass through the clamp and has no meaningful rounding, so it becomes 0, as does
    // infinity. Otherwise 0.456 gives 46 and 1.7 gives 100.
    if (!std::isfinite(fraction)) return 0;
    return int32_t(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 100.0f));
}

std::string PercentLabel(int32_t percent) {
    return std::to_string(percent) + "%";
}

}  // namespace

void SettingsPanel::Start() {
    current = settings::Read(runtime().store());
    settings::Apply(runtime(), current);
}

void SettingsPanel::Update() {
    if (!volumesToKeep) return;
    // A missing slider counts as released, so a volume set without a drag is stored at the next
    // update.
    const bool dragging = (music && music->pressed()) || (effects && effects->pressed());
    if (!dragging) KeepVolumes();
}

// Deactivation can come in mid-drag, before an update sees the slider released.
void SettingsPanel::OnDeactivate() {
    KeepVolumes();
}

void SettingsPanel::Open() {
    current = settings::Read(runtime().store());
    Show();
    if (panel) panel->SetActive(true);
}

void SettingsPanel::Close() {
    KeepVolumes();
    if (panel) panel->SetActive(false);
}

void SettingsPanel::Show() {
    if (music) music->setValue(float(current.musicVolume) / 100.0f, false);
    if (effects) effects->setValue(float(current.effectsVolume) / 100.0f, false);
    if (musicText) musicText->setText(PercentLabel(current.musicVolume));
    if (effectsText) effectsText->setText(PercentLabel(current.effectsVolume));
    if (reducedMotion) reducedMotion->setIsOn(current.reducedMotion, false);
    if (highContrast) highContrast->setIsOn(current.highContrast, false);
    // The swipe's integer value is the index of its mark, so the enum and the array must keep the
    // same order.
    for (size_t i = 0; i < swipeChosen.size(); ++i)
        if (swipeChosen[i]) swipeChosen[i]->SetActive(int32_t(i) == int32_t(current.swipe));
}

void SettingsPanel::KeepVolumes() {
    if (!volumesToKeep) return;
    // One flag covers both volumes, so both keys are written even if one slider moved.
    volumesToKeep = false;
    rt::Store& store = runtime().store();
    store.SetInt(settings::kMusicVolumeKey, current.musicVolume);
    store.SetInt(settings::kEffectsVolumeKey, current.effectsVolume);
}

void SettingsPanel::SetMusic(float fraction) {
    current.musicVolume = Percent(fraction);
    volumesToKeep = true;
    settings::Apply(runtime(), current);
    if (musicText) musicText->setText(PercentLabel(current.musicVolume));
}

void SettingsPanel::SetEffects(float fraction) {
    current.effectsVolume = Percent(fraction);
    volumesToKeep = true;
    settings::Apply(runtime(), current);
    if (effectsText) effectsText->setText(PercentLabel(current.effectsVolume));
}

void SettingsPanel::SetReducedMotion(bool on) {
    current.reducedMotion = on;
    runtime().store().SetInt(settings::kReducedMotionKey, on ? 1 : 0);
    std::vector<SpriteSpin*> spins;
    // SpriteSpin reads the saved setting only in its own Start, so those already running have to
    // be told here.
    for (auto& root : scene().roots()) root->GetComponentsInChildren(spins, true);
    for (SpriteSpin* spin : spins) spin->still = on;
}

void SettingsPanel::SetHighContrast(bool on) {
    // The road's pieces take it when a run starts.
    current.highContrast = on;
    runtime().store().SetInt(settings::kHighContrastKey, on ? 1 : 0);
}

void SettingsPanel::ChooseSwipe(settings::Swipe swipe) {
    current.swipe = swipe;
    runtime().store().SetInt(settings::kSwipeKey, int32_t(swipe));
    settings::Apply(runtime(), current);
    Show();
}
