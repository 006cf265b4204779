// The rocket pick-up and pack, the effects and the aircraft.
#include <cmath>

#include "procedural/art_internal.h"

namespace art {

namespace {

// The parts are stacked along y: exhaust from -0.5 to -0.4, hull to 0.15, nose cone to 0.55. Each
// starts where the last one ends, so a changed height has to be carried on to the next part.
rt::MeshPtr RocketMesh() {
    return detail::CachedMesh("Rocket", [] {
        MeshBuilder b("Rocket");
        b.SetColor(Rgb(236, 64, 60));
        b.Cylinder({0, -0.4f, 0}, 0.17f, 0.2f, 0.55f, 10);
        b.SetColor(Rgb(250, 250, 250));
        b.Cylinder({0, 0.15f, 0}, 0.2f, 0.0f, 0.4f, 10);
        // The band's radius of 0.205 is larger than the hull's widest 0.2, so it stands proud
        // instead of flickering in the same surface.
        b.Cylinder({0, -0.1f, 0}, 0.205f, 0.205f, 0.07f, 10, false);
        b.SetColor(Rgb(120, 200, 250));
        // The windows lie at 0.2 from the axis, where the tapering hull is about 0.19 wide, so
        // they stay just outside it.
        b.Disc({0, 0.0f, 0.2f}, {0, 0, 1}, 0.075f, 8);
        b.Disc({0, 0.0f, -0.2f}, {0, 0, -1}, 0.075f, 8);
        b.SetColor(Rgb(255, 204, 40));
        for (int k = 0; k < 4; ++k) {
            // The fins stand at 45, 135, 225 and 315 degrees, clear of the windows on the front
            // and back.
            b.Push(RotateY(45.0f + 90.0f * static_cast<float>(k)));
            b.TaperedBox({0.22f, -0.32f, 0}, {0.16f, 0.22f, 0.04f}, 0.4f, 1.0f);
            b.Pop();
        }
        b.SetColor(Rgb(120, 120, 130));
        b.Cylinder({0, -0.5f, 0}, 0.13f, 0.1f, 0.1f, 8);
        return b.Build();
    });
}

rt::MeshPtr SunShineMesh() {
    return detail::CachedMesh("SunShine", [] {
        MeshBuilder b("SunShine");
        const int rays = 12;
        for (int k = 0; k < rays; ++k) {
            const float a0 = 6.2831853f * static_cast<float>(k) / rays;
            // Each ray fills half of its 30-degree share, so ray 0 covers 0 to 15 degrees and a
            // gap of the same width follows.
            const float a1 = a0 + 6.2831853f / rays * 0.5f;
            const float r = k % 2 == 0 ? 1.1f : 0.85f;
            b.SetColor(Rgb(255, 232, 110, 0.75f));
            // Taking a1 before a0 points the triangle's normal to -z, the same way as the disc
            // below.
            b.Tri({0, 0, 0}, {std::cos(a1) * r, std::sin(a1) * r, 0},
                  {std::cos(a0) * r, std::sin(a0) * r, 0});
        }
        b.SetColor(Rgb(255, 250, 200, 0.85f));
        // The disc lies slightly nearer to a viewer on the -z side than the rays, so the two don't
        // fight over the same plane.
        b.Disc({0, 0, -0.01f}, {0, 0, -1}, 0.42f, 14);
        return b.Build();
    });
}

rt::MaterialPtr GlowMaterial() {
    // Transparency is needed for the alpha of 0.75 and 0.85 in the ray mesh, and being
    // double-sided keeps the flat shape visible from behind.
    return detail::CachedMaterial("Shine", [] {
        auto m = rt::Material::Make("Shine");
        m->unlit = true;
        m->transparent = true;
        m->doubleSided = true;
        return m;
    });
}

}  // namespace

void BuildRocketPickup(rt::GameObject& root) {
    // ChildNamed takes over children that the root already has. On an empty root the order of the
    // two calls makes the rocket child 0 and the shine child 1.
    rt::GameObject& rocket = detail::ChildNamed(root, "Rockets", {0, 1.0f, 0});
    auto& r = rocket.AddComponent<rt::MeshRenderer>(RocketMesh(), VertexColorMaterial());
    r.shadowRadius = 0.45f;
    // The fins reach about 0.3 from the rocket's axis, so at 0.35 the shine is not cut by them as
    // the rocket spins.
    rt::GameObject& shine = detail::ChildNamed(root, "SunShine", {0, 1.0f, 0.35f});
    shine.AddComponent<rt::MeshRenderer>(SunShineMesh(), GlowMaterial());
}

void AddRocketPackBody(rt::GameObject& body) {
    rt::MeshPtr tanks = detail::CachedMesh("RocketPackBody", [] {
        MeshBuilder b("RocketPackBody");
        for (float s : {-1.0f, 1.0f}) {
            b.SetColor(Rgb(236, 64, 60));
            // Each tank spans -0.18 to 0.18; the cone starts at its top, and BuildRocketPack puts
            // the nozzles at its bottom.
            b.Cylinder({s * 0.1f, -0.18f, 0}, 0.085f, 0.085f, 0.36f, 8);
            b.SetColor(Rgb(250, 250, 250));
            b.Cylinder({s * 0.1f, 0.0f, 0}, 0.088f, 0.088f, 0.06f, 8, false);
            b.SetColor(Rgb(255, 204, 40));
            b.Cylinder({s * 0.1f, 0.18f, 0}, 0.085f, 0.0f, 0.14f, 8);
        }
        b.SetColor(Rgb(150, 150, 160));
        b.Box({0, 0, 0.1f}, {0.24f, 0.26f, 0.14f});
        return b.Build();
    });
    rt::MeshPtr straps = detail::CachedMesh("RocketPackStraps", [] {
        MeshBuilder b("RocketPackStraps");
        b.SetColor(Rgb(110, 70, 44));
        // The ring's centre lies 0.42 in front of the pack. With the body placed at z = -0.45 that
        // gives -0.03, the middle of the chicken's body, so the strap goes round it. Moving the
        // pack means changing this offset too.
        b.Cylinder({0, -0.03f, 0.42f}, 0.315f, 0.315f, 0.06f, 12, false);
        return b.Build();
    });
    body.AddComponent<rt::MeshRenderer>(tanks, VertexColorMaterial());
    detail::AddMeshChild(body, "Straps", straps);
}

rt::ParticleSystem& AddRocketFlame(rt::GameObject& nozzle) {
    rt::MeshPtr mesh = detail::CachedMesh("RocketNozzle", [] {
        MeshBuilder b("RocketNozzle");
        b.SetColor(Rgb(110, 110, 120));
        b.Cylinder({0, -0.07f, 0}, 0.075f, 0.05f, 0.08f, 8);
        return b.Build();
    });
    nozzle.AddComponent<rt::MeshRenderer>(mesh, VertexColorMaterial());
    // A flame already on the nozzle (or its "Flame" child) is the one the runner plays: restyle it.
    rt::ParticleSystem* found = nozzle.GetComponent<rt::ParticleSystem>();
    if (found == nullptr) {
        // Reached when the nozzle has no particle system of its own; the offset applies just to a
        // "Flame" child made here.
        rt::GameObject& flame = detail::ChildNamed(nozzle, "Flame", {0, -0.1f, 0});
        found = flame.GetComponent<rt::ParticleSystem>();
        if (found == nullptr) found = &flame.AddComponent<rt::ParticleSystem>();
    }
    rt::ParticleSystem& ps = *found;
    // The settings below are written to a found system and a new one alike, so both end up with
    // the same flame.
    ps.looping = true;
    ps.playOnActivate = false;
    // At 70 a second living about 0.24 seconds, some 17 particles are alive at once, well within
    // the limit of 64.
    ps.rate = 70.0f;
    ps.burst = 0;
    ps.lifetime = 0.24f;
    ps.lifetimeJitter = 0.3f;
    ps.speed = 3.2f;
    ps.speedJitter = 0.2f;
    ps.direction = {0, -1, 0};
    ps.spread = 9.0f;
    ps.startSize = 0.2f;
    ps.endSize = 0.04f;
    // The last colour has zero alpha, so a particle fades out rather than popping off.
    ps.colorOverLife = {
        {1.0f, 0.9f, 0.45f, 0.75f}, {1.0f, 0.55f, 0.12f, 0.6f}, {0.9f, 0.22f, 0.05f, 0.0f}};
    ps.look = rt::ParticleSystem::Look::Soft;
    ps.additive = true;
    ps.space = rt::ParticleSystem::Space::Local;
    ps.maxParticles = 64;
    // Different seeds keep the two flames from flickering in step. The choice goes by the object's
    // name, so the nozzle must be named before this call.
    ps.seed = nozzle.name() == "Nozzle_R" ? 12u : 11u;
    return ps;
}

void BuildRocketPack(rt::GameObject& root) {
    root.setName("RocketPack");
    rt::GameObject& body = root.CreateChild("Body");
    body.setLocalPosition({0, 0.56f, -0.45f});
    AddRocketPackBody(body);  // child 0: "Straps"
    // Made after AddRocketPackBody has added the straps, which is what makes this child 1.
    rt::GameObject& nozzles = body.CreateChild("Nozzles");
    nozzles.setLocalPosition({0, -0.18f, 0});
    for (int side = 0; side < 2; ++side) {
        rt::GameObject& n = nozzles.CreateChild(side == 0 ? "Nozzle_L" : "Nozzle_R");
        // The nozzles sit 0.1 to each side, under the axes of the two tanks.
        n.setLocalPosition({side == 0 ? -0.1f : 0.1f, 0, 0});
        AddRocketFlame(n);
    }
}

void BuildDizzyStars(rt::GameObject& root) {
    auto& ps = root.AddComponent<rt::ParticleSystem>();
    ps.looping = true;
    ps.playOnActivate = true;
    // The duration equals the lifetime, so each loop brings five new stars just as the previous
    // five run out.
    ps.duration = 1.6f;
    ps.burst = 5;
    ps.rate = 0.0f;
    ps.lifetime = 1.6f;
    ps.speed = 0.0f;
    ps.shape = rt::ParticleSystem::Shape::Ring;
    ps.shapeRadius = 0.32f;
    ps.orbitSpeed = 220.0f;
    ps.spinSpeed = 120.0f;
    ps.startSize = 0.2f;
    ps.endSize = 0.2f;
    const glm::vec4 on(1.0f, 0.95f, 0.3f, 1.0f), off(1.0f, 0.95f, 0.3f, 0.0f);
    // With just the first and last entries clear, the stars are solid for most of their life and
    // the change from one burst to the next is hidden.
    ps.colorOverLife = {off, on, on, on, on, on, on, on, on, on, off};
    ps.look = rt::ParticleSystem::Look::Star;
    ps.additive = false;
    ps.seed = 5;
}

rt::ParticleSystem& BuildCoinFlash(rt::GameObject& root) {
    auto& ps = root.AddComponent<rt::ParticleSystem>();
    ps.looping = false;
    // The emission lasts 0.1 seconds, but the sparks live about 0.4, so the flash is still visible
    // after it has ended.
    ps.duration = 0.1f;
    ps.burst = 16;
    ps.rate = 0.0f;
    ps.lifetime = 0.4f;
    ps.lifetimeJitter = 0.3f;
    ps.speed = 2.4f;
    ps.speedJitter = 0.4f;
    ps.spread = 180.0f;
    ps.shape = rt::ParticleSystem::Shape::Sphere;
    ps.shapeRadius = 0.1f;
    ps.startSize = 0.34f;
    // Size and alpha both run down to zero, so the sparks vanish smoothly.
    ps.endSize = 0.0f;
    ps.sizeJitter = 0.3f;
    ps.drag = 3.0f;
    ps.spinSpeed = 180.0f;
    ps.colorOverLife = {
        {1.0f, 1.0f, 0.85f, 1.0f}, {1.0f, 0.86f, 0.3f, 0.9f}, {1.0f, 0.7f, 0.2f, 0.0f}};
    ps.look = rt::ParticleSystem::Look::Spark;
    ps.additive = true;
    ps.seed = 9;
    return ps;
}

void BuildAircraft(rt::GameObject& root) {
    rt::MeshPtr body = detail::CachedMesh("Aircraft", [] {
        MeshBuilder b("Aircraft");
        const Color white = Rgb(250, 250, 250), red = Rgb(236, 70, 60), yellow = Rgb(255, 204, 50);
        // The fuselage lies along +x (cylinders are made along y and turned).
        b.Push(RotateZ(-90.0f));
        b.SetColor(white);
        // After the turn y stands for x: the hull covers -0.6 to 1.4, the tail narrows back to
        // -2.1 and the nose ends at 1.7.
        b.Cylinder({0, -0.6f, 0}, 0.42f, 0.42f, 2.0f, 10);
        b.Cylinder({0, -2.1f, 0}, 0.12f, 0.42f, 1.5f, 10);
        b.SetColor(red);
        b.Cylinder({0, 1.4f, 0}, 0.42f, 0.3f, 0.3f, 10);
        // The wings and tail from here on are given in the aircraft's own axes.
        b.Pop();
        b.SetColor(red);
        b.Box({0.4f, -0.05f, 0}, {1.1f, 0.09f, 4.8f});
        b.SetColor(white);
        // The white stripes are slightly longer and higher than the wing, so their colour shows
        // over the red.
        for (float s : {-1.0f, 1.0f}) b.Box({0.4f, -0.04f, s * 2.1f}, {1.12f, 0.1f, 0.4f});
        b.SetColor(red);
        b.Box({-1.85f, 0.05f, 0}, {0.6f, 0.07f, 1.7f});
        b.TaperedBox({-1.85f, 0.45f, 0}, {0.7f, 0.75f, 0.07f}, 0.5f, 1.0f);
        b.SetColor(Rgb(130, 200, 250));
        b.TaperedBox({0.5f, 0.45f, 0}, {0.8f, 0.3f, 0.6f}, 0.6f, 0.8f);
        b.SetColor(yellow);
        b.Box({-0.6f, 0.0f, 0}, {0.3f, 0.86f, 0.87f});
        return b.Build();
    });
    rt::MeshPtr prop = detail::CachedMesh("Propeller", [] {
        MeshBuilder b("Propeller");
        b.SetColor(Rgb(60, 60, 66));
        b.Box({0.04f, 0, 0}, {0.05f, 1.7f, 0.16f});
        b.SetColor(Rgb(255, 204, 50));
        // The hub cone is turned to point along +x, and the blade is centred on that same axis, so
        // the propeller spins without wobbling.
        b.Push(RotateZ(-90.0f));
        b.Cylinder({0, 0, 0}, 0.16f, 0.0f, 0.3f, 8);
        b.Pop();
        return b.Build();
    });
    detail::AddMeshChild(root, "Body", body);
    // The propeller sits at 1.72, just ahead of the nose's end at 1.7, so the blades turn clear of
    // it.
    detail::AddMeshChild(root, "Propeller", prop, {1.72f, 0, 0});
}

}  // namespace art
