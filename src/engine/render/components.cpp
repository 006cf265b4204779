// The render components, the per-scene render lists and the particle simulation.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render.h"

namespace rt {

// ---- Mesh renderers ----

void RenderComponent::setMaterial(MaterialPtr m) {
    // Only slot 0 is replaced; materials in later slots stay as they are.
    if (materials.empty())
        materials.push_back(std::move(m));
    else
        materials[0] = std::move(m);
}

void RenderComponent::OnActivate() {
    RenderWorld::Add(scene().system<RenderWorld>().renderers, this);
}

void RenderComponent::OnDeactivate() {
    RenderWorld::Remove(scene().system<RenderWorld>().renderers,
                        static_cast<RenderComponent*>(this));
}

MeshRenderer::MeshRenderer(MeshPtr m, MaterialPtr mat) {
    mesh = std::move(m);
    if (mat) materials.push_back(std::move(mat));
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MeshPtr m, MaterialPtr mat)
    : RenderComponent(ComponentKind::SkinnedMeshRenderer) {
    mesh = std::move(m);
    if (mat) materials.push_back(std::move(mat));
}

namespace {
// Depth first, starting with the object itself, so when several objects share a name the first one
// met in child order wins.
GameObject* FindNamed(GameObject& o, const std::string& name) {
    if (o.name() == name) return &o;
    for (auto& ch : o.children())
        if (GameObject* f = FindNamed(*ch, name)) return f;
    return nullptr;
}
}  // namespace

// Fills bones in step with mesh->boneNames. A name that is not found still pushes a null, so later
// bones keep their index; the result is then false, and users of bones must expect nulls.
bool SkinnedMeshRenderer::BindBonesByName(GameObject& root) {
    bones.clear();
    if (!mesh) return false;
    bool all = true;
    for (const std::string& n : mesh->boneNames) {
        GameObject* b = FindNamed(root, n);
        all = all && b != nullptr;
        bones.push_back(b);
    }
    rootBone = bones.empty() ? nullptr : bones[0];
    return all;
}

// ---- Cameras and lights ----

glm::mat4 Camera::ViewMatrix() const {
    // The inverse rotation times a translation by -position, written out: the rotation's
    // columns, then the product's last column summed in the same order.
    const GameObject& o = gameObject();
    // The conjugate is the inverse only for a unit quaternion, so the object's rotation has to be
    // normalized.
    glm::mat4 v = glm::mat4_cast(glm::conjugate(o.rotation()));
    const Vector3 t = -o.position();
    v[3] = v[0] * t.x + v[1] * t.y + v[2] * t.z + v[3];
    return v;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    // A window of zero height gives an infinite or NaN aspect, which would spoil the whole matrix;
    // a square view stands in.
    if (aspect <= 0.0f || !std::isfinite(aspect)) aspect = 1.0f;
    if (orthographic) {
        // orthographicSize is half the view's height: size 5 at aspect 2 spans -10 to 10 across
        // and -5 to 5 up.
        const float h = orthographicSize;
        return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearClip, farClip);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Vector3 Light::TravelDirection() const {
    Vector3 d = direction;
    // Falls back from the set direction to the object's forward, then to straight down, because
    // normalizing a zero vector would give NaN.
    if (glm::length(d) < 1e-6f) d = gameObject().forward();
    if (glm::length(d) < 1e-6f) d = Vector3(0, -1, 0);
    return glm::normalize(d);
}

void Camera::OnActivate() {
    RenderWorld::Add(scene().system<RenderWorld>().cameras, this);
}
void Camera::OnDeactivate() {
    RenderWorld::Remove(scene().system<RenderWorld>().cameras, this);
}
void Light::OnActivate() {
    RenderWorld::Add(scene().system<RenderWorld>().lights, this);
}
void Light::OnDeactivate() {
    RenderWorld::Remove(scene().system<RenderWorld>().lights, this);
}

RenderWorld::RenderWorld(Scene& scene) : scene_(scene) {
    // Room for a busy scene: laying blocks does not grow the lists.
    renderers.reserve(512);
    particles.reserve(32);
    cameras.reserve(8);
    lights.reserve(8);
}

void RenderWorld::Animate(double dt) {
    const float step = static_cast<float>(dt);
    for (size_t i = 0; i < particles.size(); ++i) particles[i]->Simulate(step);
}

// ---- Particles ----

void ParticleSystem::OnActivate() {
    // Being in this list is what makes RenderWorld::Animate step the system.
    RenderWorld::Add(scene().system<RenderWorld>().particles, this);
    if (playOnActivate) Play();
}

void ParticleSystem::OnDeactivate() {
    RenderWorld::Remove(scene().system<RenderWorld>().particles, this);
    Clear();
}

void ParticleSystem::Play() {
    // Xorshift never leaves a zero state, so seed 0 is swapped for a fixed constant. Reseeding
    // here makes each Play repeat the same random sequence.
    rng_ = seed == 0 ? 0x9e3779b9u : seed;
    playing_ = true;
    emitting_ = true;
    cycleTime_ = 0.0f;
    emitCarry_ = 0.0f;
    Emit(burst);
}

// Ends emission but lets live particles finish; Simulate clears playing_ once the last one dies.
// Clear drops them at once.
void ParticleSystem::Stop() {
    emitting_ = false;
    playing_ = !particles_.empty();
}

void ParticleSystem::Clear() {
    emitting_ = false;
    playing_ = false;
    particles_.clear();
}

bool ParticleSystem::isEmitting() const {
    return emitting_;
}

float ParticleSystem::Rand() {
    // xorshift32: cheap and the same on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
    return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

glm::vec4 ParticleSystem::ColorAt(float t) const {
    if (colorOverLife.empty()) return glm::vec4(1.0f);
    if (colorOverLife.size() == 1) return colorOverLife[0];
    t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(colorOverLife.size() - 1);
    // With three colours, t = 0.75 scales to 1.5 and blends entries 1 and 2 by half. The cap
    // matters at t = 1: i stays 1, the blend is 1, and i + 1 is still in range.
    const size_t i = std::min(static_cast<size_t>(t), colorOverLife.size() - 2);
    return glm::mix(colorOverLife[i], colorOverLife[i + 1], t - static_cast<float>(i));
}

// World-space particles get the object's transform once, at birth; others stay in its local frame.
// The order of the Rand calls is part of the result for a given seed.
void ParticleSystem::Emit(int n) {
    if (n <= 0) return;
    const bool world = space == Space::World;
    glm::mat4 m(1.0f);
    Quaternion rot(1.0f, 0.0f, 0.0f, 0.0f);
    if (world) {
        m = gameObject().localToWorld();
        rot = gameObject().rotation();
    }
    Vector3 axis = glm::length(direction) > 1e-6f ? glm::normalize(direction) : Vector3(0, 1, 0);
    // Any two directions square to the axis, for the cone.
    Vector3 ortho = std::fabs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    // The helper switches to x when the axis is nearly vertical, since crossing almost parallel
    // vectors leaves nothing to normalize.
    Vector3 u = glm::normalize(glm::cross(axis, ortho));
    Vector3 v = glm::cross(axis, u);
    const float cosMax = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    const float ringOffset = Rand() * 6.2831853f;
    for (int k = 0; k < n; ++k) {
        // Particles over the cap are dropped, not held for a later step.
        if (static_cast<int>(particles_.size()) >= maxParticles) break;
        Particle p;
        switch (shape) {
            case Shape::Point:
                break;
            case Shape::Sphere: {
                Vector3 d(Rand() * 2 - 1, Rand() * 2 - 1, Rand() * 2 - 1);
                if (glm::length(d) > 1.0f) d = glm::normalize(d);
                p.pos = d * shapeRadius;
                break;
            }
            case Shape::Ring: {
                // A burst spreads evenly round the ring; continuous emission picks at random.
                const float a = n > 1 ? ringOffset + 6.2831853f * static_cast<float>(k) / n
                                      : Rand() * 6.2831853f;
                p.pos = Vector3(std::cos(a), 0.0f, std::sin(a)) * shapeRadius;
                break;
            }
        }
        // An even pick of the cosine spreads directions evenly over the cone's cap; picking the
        // angle evenly would crowd them round the axis. Spread 0 gives the axis itself, 180 the
        // full sphere.
        const float cz = 1.0f - Rand() * (1.0f - cosMax);
        const float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
        const float phi = Rand() * 6.2831853f;
        Vector3 dir = axis * cz + (u * std::cos(phi) + v * std::sin(phi)) * sz;
        const float spd = speed * (1.0f + speedJitter * (Rand() * 2.0f - 1.0f));
        p.vel = dir * spd;
        p.life = std::max(0.01f, lifetime * (1.0f + lifetimeJitter * (Rand() * 2.0f - 1.0f)));
        p.size = std::max(0.0f, 1.0f + sizeJitter * (Rand() * 2.0f - 1.0f));
        p.angle = Rand() * 360.0f;
        if (world) {
            p.pos = Vector3(m * glm::vec4(p.pos, 1.0f));
            // Velocity is rotated only, so the object's scale and position do not alter it.
            p.vel = rot * p.vel;
        }
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.0f) return;
    if (emitting_) {
        // The fraction carries over: rate 10 at dt 0.25 gives 2.5, so 2 are emitted now and 3 in
        // the next step.
        emitCarry_ += rate * dt;
        const int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        cycleTime_ += dt;
        if (cycleTime_ >= duration) {
            if (looping && duration > 0.0f) {
                // The overshoot is kept so the cycle does not drift; a step longer than several
                // cycles still gives one burst.
                cycleTime_ = std::fmod(cycleTime_, duration);
                Emit(burst);
            } else {
                emitting_ = false;
            }
        }
    }
    // Without the floor, drag 4 at dt 0.5 would give -1 and reverse the velocity.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    const float orbit = glm::radians(orbitSpeed) * dt;
    const float co = std::cos(orbit), so = std::sin(orbit);
    // Survivors are packed to the front in their order; out never passes i, so no unread particle
    // is overwritten.
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) continue;
        // Velocity changes before position, so the move below already uses the new value.
        // Particles emitted in this call are stepped by the full dt too.
        p.vel = p.vel * keep + gravity * dt;
        if (orbit != 0.0f) {
            // Turns about +y the way a positive scene rotation does (z towards x).
            const Vector3 q = p.pos;
            p.pos.x = q.x * co + q.z * so;
            p.pos.z = -q.x * so + q.z * co;
        }
        p.pos += p.vel * dt;
        p.angle += spinSpeed * dt;
        particles_[out++] = p;
    }
    particles_.resize(out);
    if (!emitting_ && particles_.empty()) playing_ = false;
}

}  // namespace rt
