#pragma once
// The UI's kept quads against a build from nothing: a system that has never drawn lays out
// and draws every canvas of the scene anew, so the two must agree quad for quad.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ui.h"

namespace testsupport {

inline std::vector<rt::UiLayer> FreshUiLayers(rt::Scene& scene) {
    rt::UiSystem fresh(scene);
    for (rt::Component* c : scene.allComponents())
        if (c != nullptr && c->kind() == rt::ComponentKind::Canvas)
            fresh.AddCanvas(static_cast<rt::Canvas*>(c));
    std::vector<rt::UiLayer> out;
    fresh.BuildDrawLists(out);
    return out;
}

// The layers the renderer is handed now are, bit for bit, those of a fresh build.
inline testing::AssertionResult KeptUiMatchesFresh(rt::Scene& scene) {
    std::vector<rt::UiLayer> kept;
    rt::BuildUiLayers(scene, kept);
    const std::vector<rt::UiLayer> fresh = FreshUiLayers(scene);
    if (kept.size() != fresh.size())
        return testing::AssertionFailure()
               << kept.size() << " kept layers, " << fresh.size() << " fresh ones";
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::vector<rt::UiQuad>& a = kept[i].drawn();
        const std::vector<rt::UiQuad>& b = fresh[i].drawn();
        if (kept[i].sortOrder != fresh[i].sortOrder || kept[i].camera != fresh[i].camera ||
            kept[i].layer != fresh[i].layer)
            return testing::AssertionFailure() << "layer " << i << " is another canvas";
        if (a.size() != b.size())
            return testing::AssertionFailure() << "layer " << i << ": " << a.size()
                                               << " kept quads, " << b.size() << " fresh ones";
        for (size_t k = 0; k < a.size(); ++k)
            if (std::memcmp(&a[k], &b[k], sizeof(rt::UiQuad)) != 0)
                return testing::AssertionFailure()
                       << "layer " << i << ", quad " << k << " of " << a.size() << ": kept ("
                       << a[k].x0 << ", " << a[k].y0 << ") colour a " << a[k].color.a << ", fresh ("
                       << b[k].x0 << ", " << b[k].y0 << ") colour a " << b[k].color.a;
    }
    return testing::AssertionSuccess();
}

}  // namespace testsupport
