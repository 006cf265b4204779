/*
 * Start writes this component's two values into shader globals through SetValues, which is static
 * and needs no instance.
 */
#include "track/CurvedWorld.h"

#include <algorithm>

#include "platform/render.h"

void CurvedWorld::Start() {
    SetValues(curvature, trimming);
}

void CurvedWorld::SetValues(float curvature, float trimming) {
    rt::ShaderGlobals::SetFloat("_Curvature", curvature);
    rt::ShaderGlobals::SetFloat("_Trimming", std::clamp(trimming, 0.0f, 1.0f));
}
