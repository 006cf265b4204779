#pragma once
// Flat-shaded low-poly geometry with vertex colours: the building blocks of the game's art.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/render.h"

namespace art {

using Color = glm::vec4;

// Linear colour from 0-255 sRGB-like bytes (the look is tuned in these numbers directly).
inline Color Rgb(int r, int g, int b, float a = 1.0f) {
    return Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, a);
}

// Small deterministic random numbers for placing scenery.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 0x1234567u) {}
    float Next();  // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
    int Int(int lo, int hi);  // closed range
private:
    uint32_t s_;
};

// Collects triangles; every triangle gets its own three vertices and its face normal.
class MeshBuilder {
public:
    explicit MeshBuilder(std::string name);

    // Placement of what is added next (multiplied onto the current one by Push).
    void Push(const glm::mat4& m);
    void Pop();
    const glm::mat4& transform() const { return stack_.back(); }

    void SetColor(const Color& c) { color_ = c; }
    void SetGlow(float g) { glow_ = g; }
    // Faces get a little random lightness variation, for the faceted look (0: none).
    void SetFacetJitter(float amount) { jitter_ = amount; }
    // Skinning: every vertex to one bone, or weights computed from the model-space position.
    void SetBone(int bone);
    void SetSkin(std::function<void(const Vector3& pos, glm::u8vec4& idx, glm::vec4& w)> fn);
    // Per-face colour from the face's model-space centre and normal (null: the set colour).
    void SetColorFn(std::function<Color(const Vector3& center, const Vector3& normal)> fn) {
        colorFn_ = std::move(fn);
    }

    // Counter-clockwise seen from the side the face looks to.
    void Tri(const Vector3& a, const Vector3& b, const Vector3& c);
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
    void Box(const Vector3& center, const Vector3& size);
    // A box whose top face is smaller (tapered towards +y) by the given factors.
    void TaperedBox(const Vector3& center, const Vector3& size, float topScaleX, float topScaleZ);
    // Around the y axis from `base` up by `height`; caps where the radius is above 0.
    void Cylinder(const Vector3& base, float rBottom, float rTop, float height, int segments,
                  bool caps = true);
    // A faceted ellipsoid (icosahedron split `detail` times), with optional lumpiness.
    void Sphere(const Vector3& center, const Vector3& radii, int detail, float lumps = 0.0f,
                uint32_t seed = 1);
    // A flat disc in the plane through `center` facing `normal`.
    void Disc(const Vector3& center, const Vector3& normal, float radius, int segments);
    // A gable roof along z over a footprint (width x, depth z), ridge `height` above `base`.
    void Roof(const Vector3& base, float width, float depth, float height, float overhang);
    // A five-pointed star prism in the xy plane, `depth` thick along z.
    void Star(const Vector3& center, float rOuter, float rInner, float depth);

    // Adds what `lighter` adds in the stead of what `full` would: the facet jitter goes on as
    // after `full`, so that every face added afterwards is coloured as in the full mesh.
    template <class Full, class Lighter>
    void Instead(Full full, Lighter lighter) {
        const Rng start = rng_;
        muted_ = true;
        full();
        muted_ = false;
        const Rng after = rng_;
        rng_ = start;
        lighter();
        rng_ = after;
    }

    size_t vertexCount() const { return mesh_->positions.size(); }
    // Finishes the mesh (bounds computed); the builder is empty afterwards.
    rt::MeshPtr Build();
    rt::Mesh& mesh() { return *mesh_; }

private:
    void Vertex(const Vector3& p, const Vector3& n, const Color& c);
    rt::MeshPtr mesh_;
    std::vector<glm::mat4> stack_;
    Color color_{1.0f};
    float glow_ = 0.0f;
    float jitter_ = 0.0f;
    int bone_ = -1;
    std::function<void(const Vector3&, glm::u8vec4&, glm::vec4&)> skin_;
    std::function<Color(const Vector3&, const Vector3&)> colorFn_;
    Rng rng_{7};
    bool muted_ = false;  // faces are left out, their jitter drawn
};

// Matrix helpers.
glm::mat4 Translate(const Vector3& t);
glm::mat4 RotateY(float degrees);
glm::mat4 RotateX(float degrees);
glm::mat4 RotateZ(float degrees);
glm::mat4 Scale(const Vector3& s);

}  // namespace art
