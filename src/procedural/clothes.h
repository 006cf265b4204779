#pragma once
// The chicken's ten clothing items: skinned low-poly meshes rigged to the chicken's own
// skeleton (same bones, same order), their templates, and a picture of each for the shop.
// Made once, on first use from any thread.
#include "platform/image.h"
#include "platform/object.h"
#include "platform/render.h"

namespace art {

// Item n (1 to 10, in the wardrobe's order): one or two skinned meshes (the space helmet's
// glass is the second).
rt::MeshPtr ClothesMesh(int n, int part = 0);
int ClothesParts(int n);
// A template: a root named after the item with a child per part, each holding a
// SkinnedMeshRenderer (bones unbound); without visuals the renderers hold no mesh.
const rt::Prefab& ClothesTemplate(int n, bool visuals);
// The item drawn from its mesh on a clear ground, three-quarter view from the front.
rt::ImagePtr ClothesPicture(int n);
// Draws triangles of a mesh (model space) into an RGBA picture of `size` pixels, fitted to
// the mesh's bounds, seen from `view` (a direction towards the viewer); alpha 0 elsewhere.
rt::ImagePtr DrawMeshPicture(const std::vector<rt::MeshPtr>& meshes, int size, Vector3 view,
                             const std::string& name);

// The reward chest: closed and open sprites, and its ray burst turned by `degrees`.
rt::ImagePtr ChestClosedSprite();
rt::ImagePtr ChestOpenSprite();
rt::ImagePtr ChestRays(float degrees);
// Frame `frame` (0 to kChestRayFrames - 1) of the burst, turned by 3 degrees a frame.
inline constexpr int kChestRayFrames = 10;
rt::ImagePtr ChestRaysFrame(int frame);
rt::ImagePtr PrizeCoinsSprite();

}  // namespace art
