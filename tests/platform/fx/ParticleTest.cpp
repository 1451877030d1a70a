#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "tests/platform/render/GlTestContext.h"

using namespace Platform;
using namespace RenderTest;

namespace {

constexpr float Dt = 0.05f;

Object& MakeTemplate(World& w) {
    Object& t = w.CreateObject("Burst Template");
    auto& p = t.AddComponent<ParticleSystem>();
    p.burstCount = 12;
    p.lifetime = 0.5f;
    p.lifetimeVariation = 0.0f;
    p.speed = 4.0f;
    p.speedVariation = 0.0f;
    p.spread = 0.0f;
    p.gravity = {0, -10, 0};
    p.startColor = {1, 0, 0, 1};
    p.endColor = {0, 0, 1, 0};
    p.startSize = 1.0f;
    p.endSize = 0.0f;
    t.SetActive(false);
    return t;
}

// A copy placed at a point bursts there, flies by its speed and gravity, changes size and
// colour over its life and removes itself when the last particle is gone.
TEST(Particles, CopyBurstsAtItsPointFliesAndRemovesItself) {
    Screen::SetSize(100, 100);
    World w;
    w.SetMaximumDeltaTime(1.0f);
    Object& templ = MakeTemplate(w);
    Object& copy = w.Instantiate(templ);
    copy.SetActive(true);
    copy.GetTransform().SetPosition({3, 1, 7});  // placed after creation, before its first frame
    Ref<Object> alive(copy);
    auto* ps = copy.GetComponent<ParticleSystem>();

    w.Tick(Dt);
    ASSERT_EQ(ps->AliveCount(), 12u);
    for (const auto& p : ps->Particles()) EXPECT_EQ(p.Position(ps->gravity), glm::vec3(3, 1, 7));
    EXPECT_EQ(templ.GetComponent<ParticleSystem>()->AliveCount(), 0u);  // the template stays idle

    for (int i = 0; i < 5; ++i) w.Tick(Dt);  // t = 0.25 s: half its life
    float t = 5 * Dt;
    for (const auto& p : ps->Particles()) {
        glm::vec3 expected(3, 1 + 4 * t - 5 * t * t, 7);  // straight up (spread 0), falling back
        glm::vec3 got = p.Position(ps->gravity);
        EXPECT_NEAR(got.x, expected.x, 1e-4f);
        EXPECT_NEAR(got.y, expected.y, 1e-4f);
        EXPECT_NEAR(got.z, expected.z, 1e-4f);
    }
    DrawCollector out;
    Camera& camera = w.CreateObject("Camera").AddComponent<Camera>();
    ps->Collect(camera, out);
    ASSERT_EQ(out.items.size(), 12u);
    EXPECT_NEAR(out.items[0].instance.color.x, 0.5f, 1e-4f);
    EXPECT_NEAR(out.items[0].instance.color.z, 0.5f, 1e-4f);
    EXPECT_NEAR(out.items[0].instance.color.w, 0.5f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec3(out.items[0].instance.model[0])), 0.5f, 1e-4f);  // size

    for (int i = 0; i < 6 && alive.Alive(); ++i) w.Tick(Dt);
    EXPECT_FALSE(alive.Alive());
}

// Directions stay inside the spread cone around the object's up axis.
TEST(Particles, SpreadBoundsTheDirections) {
    World w;
    for (float spread : {10.0f, 60.0f, 180.0f}) {
        Object& o = w.CreateObject("Burst");
        o.GetTransform().SetEulerAngles({90, 0, 0});  // up axis turned to +Z
        auto& p = o.AddComponent<ParticleSystem>();
        p.burstCount = 200;
        p.spread = spread;
        p.speedVariation = 0;
        p.Play();
        float maxAngle = 0;
        bool anyBackwards = false;
        for (const auto& q : p.Particles()) {
            glm::vec3 d = glm::normalize(q.velocity);
            maxAngle = std::max(maxAngle, glm::degrees(std::acos(std::clamp(d.z, -1.0f, 1.0f))));
            anyBackwards |= d.z < -0.5f;
        }
        EXPECT_LE(maxAngle, spread + 0.01f);
        EXPECT_GT(maxAngle, spread * 0.8f);  // and they use the cone, not a line
        EXPECT_EQ(anyBackwards, spread > 120.0f);
    }
}

class ParticlesGl : public ::testing::TestWithParam<bool> {};

TEST_P(ParticlesGl, BurstIsDrawnInItsColour) {
    GlFixture ctx(GetParam(), 120, 120);
    ASSERT_TRUE(ctx.Ok()) << ctx.error;
    Object& cam = ctx.world->CreateObject("Camera");
    cam.GetTransform().SetPosition({0, 0, -6});
    cam.AddComponent<Camera>().backgroundColor = {0, 0, 0, 1};
    Object& o = ctx.world->CreateObject("Burst");
    auto& p = o.AddComponent<ParticleSystem>();
    p.burstCount = 30;
    p.speed = 0.0f;
    p.gravity = {0, 0, 0};
    p.startSize = p.endSize = 1.0f;
    p.startColor = p.endColor = {1, 1, 0, 1};
    p.lifetime = 10.0f;
    ctx.Frame();  // the first frame also finds out which camera components have no image hook
    PixelImage img = ctx.Frame();
    Rgba c = At(img, 60, 60);
    EXPECT_GT(c.r, 200) << Str(c);
    EXPECT_GT(c.g, 200) << Str(c);
    EXPECT_LT(c.b, 40) << Str(c);
    EXPECT_TRUE(Near(At(img, 5, 5), {0, 0, 0, 255}));
    EXPECT_EQ(ctx.render->Stats().drawCalls, 1);  // all particles in one call
}

INSTANTIATE_TEST_SUITE_P(Apis, ParticlesGl, ::testing::Values(false, true),
                         [](const auto& i) { return ApiName(i.param); });

}  // namespace
