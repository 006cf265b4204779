#pragma once
// Shared pieces of the art builders.
#include <functional>
#include <string>
#include <string_view>

#include "procedural/art.h"

namespace art::detail {

// The mesh under `key`, made by `make` the first time (thread-safe, made once).
rt::MeshPtr CachedMesh(std::string_view key, const std::function<rt::MeshPtr()>& make);
rt::MaterialPtr CachedMaterial(std::string_view key, const std::function<rt::MaterialPtr()>& make);

// A child with a mesh renderer using the vertex-colour material.
rt::MeshRenderer& AddMeshChild(rt::GameObject& parent, const std::string& name,
                               const rt::MeshPtr& mesh, const Vector3& pos = Vector3(0.0f));

// The child of that name, made at `pos` when there is none yet (the caller may have made it).
rt::GameObject& ChildNamed(rt::GameObject& parent, const std::string& name, const Vector3& pos);

// A skinned mesh's bind poses: bones at model-space positions, no rotation.
void SetBindPoses(rt::Mesh& mesh, const std::vector<std::string>& names,
                  const std::vector<Vector3>& positions);
// Bone objects under `root` (parents by index, -1: the root) placed at their bind positions;
// returns them in list order.
rt::ObjectList MakeBones(rt::GameObject& root, const std::vector<std::string>& names,
                         const std::vector<int>& parents, const std::vector<Vector3>& positions);

}  // namespace art::detail
