// The collider outline overlay (--physics-debug): on a real GL context, and counted on the null
// device.
#include <gtest/gtest.h>

#include "platform/app/PhysicsDebugOverlay.h"
#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "tests/platform/render/GlTestContext.h"

using namespace Platform;
using namespace RenderTest;

namespace {

Object& ColliderBox(World& world, const char* name, glm::vec3 position, glm::vec3 size, bool trigger) {
    Object& o = world.CreateObject(name);
    o.GetTransform().SetPosition(position);
    auto& box = o.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return o;
}

class PhysicsDebugGl : public ::testing::TestWithParam<bool> {};

// A static box and a trigger box in front of the main camera are outlined in their colours along
// every projected edge, and only outlined: the middle of a face shows the background. Another
// camera, created first and looking elsewhere, is not the one the outlines are drawn through.
TEST_P(PhysicsDebugGl, CollidersAreOutlinedAtTheirProjectedEdges) {
    GlFixture ctx(GetParam(), 160, 120);
    ASSERT_TRUE(ctx.Ok()) << ctx.error;
    World& world = *ctx.world;
    Object& side = world.CreateObject("SideCamera");
    side.GetTransform().SetPosition({10, 0, 0});
    side.GetTransform().SetEulerAngles({0, 90, 0});
    side.AddComponent<Camera>().depth = -1;
    Object& cam = world.CreateObject("Camera");
    cam.SetTag("MainCamera");
    cam.GetTransform().SetPosition({0, 0, -6});
    Camera& camera = cam.AddComponent<Camera>();
    camera.backgroundColor = {0, 0, 0, 1};
    world.CreateObject("Environment").AddComponent<RenderSettings>().fog = false;

    struct Case {
        const char* name;
        glm::vec3 centre;
        bool trigger;
        Rgba colour;
    };
    const glm::vec3 size(1.6f, 1.2f, 1.0f);
    const Case cases[] = {
        {"static", {-1.2f, 0, 0}, false, {51, 255, 51, 255}},
        {"trigger", {1.2f, 0, 0}, true, {255, 230, 26, 255}},
    };
    for (const Case& c : cases) ColliderBox(world, c.name, c.centre, size, c.trigger);
    PhysicsDebugOverlay::Install(world);

    PixelImage img = ctx.Frame();
    ASSERT_EQ(ctx.render->Stats().lines, 24);  // 12 edges a box
    auto at = [&](glm::vec3 p) {
        glm::vec3 s = camera.WorldToScreenPoint(p);
        return At(img, static_cast<int>(s.x), static_cast<int>(s.y));
    };
    glm::vec3 h = size * 0.5f;
    for (const Case& c : cases) {
        // The midpoint of each of the 12 edges: two coordinates at ±half, the third at 0.
        for (int axis = 0; axis < 3; ++axis)
            for (float u : {-1.0f, 1.0f})
                for (float v : {-1.0f, 1.0f}) {
                    glm::vec3 offset(0.0f);
                    offset[(axis + 1) % 3] = u * h[(axis + 1) % 3];
                    offset[(axis + 2) % 3] = v * h[(axis + 2) % 3];
                    glm::vec3 p = c.centre + offset;
                    EXPECT_TRUE(Near(at(p), c.colour, 12)) << c.name << " edge along axis " << axis << " at "
                                                           << u << "," << v << ": " << Str(at(p));
                }
        glm::vec3 face = c.centre - glm::vec3(0, 0, h.z);
        EXPECT_TRUE(Near(at(face), {0, 0, 0, 255})) << c.name << " face centre " << Str(at(face));
    }
}

INSTANTIATE_TEST_SUITE_P(Apis, PhysicsDebugGl, ::testing::Values(false, true),
                         [](const auto& i) { return ApiName(i.param); });

// Without a GPU the overlay still hands its outlines to the device, which counts them; it keeps
// one list from frame to frame, and a world without colliders gets no physics system from it.
TEST(PhysicsDebugOverlay, HandsEveryOutlineToTheDeviceEachFrame) {
    Screen::SetSize(90, 160);
    World world;
    world.CreateObject("Camera").AddComponent<Camera>();
    PhysicsDebugOverlay& overlay = PhysicsDebugOverlay::Install(world);
    EXPECT_EQ(&PhysicsDebugOverlay::Install(world), &overlay);
    RenderSystem& render = *world.GetSystem<RenderSystem>();

    world.Tick(1.0f / 60.0f);
    EXPECT_EQ(world.GetSystem<PhysicsSystem>(), nullptr);
    EXPECT_EQ(render.Stats().lines, 0);

    ColliderBox(world, "Crate", {0, 0, 5}, glm::vec3(1.0f), false);
    ColliderBox(world, "Gate", {0, 2, 5}, glm::vec3(1.0f), true);
    world.Tick(1.0f / 60.0f);
    ASSERT_NE(world.GetSystem<PhysicsSystem>(), nullptr);
    EXPECT_EQ(render.Stats().lines, 24);  // 12 edges a box
    EXPECT_EQ(overlay.Lines().segments.size(), world.GetSystem<PhysicsSystem>()->ColliderOutlines().size());
    const LineSegment* storage = overlay.Lines().segments.data();
    world.Tick(1.0f / 60.0f);
    EXPECT_EQ(render.Stats().lines, 24);  // 12 edges a box
    EXPECT_EQ(overlay.Lines().segments.data(), storage) << "the list was reallocated for the same outlines";
}

}  // namespace
