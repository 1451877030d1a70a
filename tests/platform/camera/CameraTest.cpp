#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/camera/CameraBrain.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/MathUtil.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"

using namespace Platform;

namespace {

VirtualCamera& StillCamera(World& world, const char* name, glm::vec3 at, int priority, float fov = 60.0f) {
    auto& o = world.CreateObject(name);
    o.GetTransform().SetPosition(at);
    auto& cam = o.AddComponent<VirtualCamera>();
    cam.priority = priority;
    cam.fieldOfView = fov;
    cam.noise.amplitudeGain = 0.0f;
    return cam;
}

struct Rig {
    World world;
    Object& main = world.CreateObject("Main Camera");
    Camera& camera = main.AddComponent<Camera>();
    CameraBrain& brain = main.AddComponent<CameraBrain>();
};

}  // namespace

TEST(CameraBrain, SwitchesToAHigherPriorityAndBlendsWithEaseInOutOverTheSetTime) {
    Rig rig;
    auto& run = StillCamera(rig.world, "Run", {0, 5, -10}, 10, 60.0f);
    auto& hit = StillCamera(rig.world, "Hit", {10, 5, -10}, 5, 40.0f);
    rig.world.Tick(0.1f);
    EXPECT_EQ(rig.brain.LiveCamera(), &run);  // the first camera is a cut
    EXPECT_EQ(rig.main.GetTransform().Position(), glm::vec3(0, 5, -10));
    EXPECT_EQ(rig.camera.fieldOfView, 60.0f);

    hit.priority = 11;
    rig.world.Tick(0.1f);  // the switch frame: 0.1 s of the 2 s blend
    EXPECT_EQ(rig.brain.LiveCamera(), &hit);
    EXPECT_TRUE(rig.brain.IsBlending());
    struct Mark {
        int frames;
        float t;
    };
    int done = 1;
    for (Mark m : {Mark{5, 0.25f}, Mark{10, 0.5f}, Mark{19, 0.95f}}) {
        for (; done < m.frames; ++done) rig.world.Tick(0.1f);
        float eased = m.t * m.t * (3.0f - 2.0f * m.t);
        EXPECT_NEAR(rig.main.GetTransform().Position().x, 10.0f * eased, 1e-3f) << m.t;
        EXPECT_NEAR(rig.camera.fieldOfView, 60.0f - 20.0f * eased, 1e-3f) << m.t;
    }
    for (; done < 25; ++done) rig.world.Tick(0.1f);
    EXPECT_FALSE(rig.brain.IsBlending());
    EXPECT_NEAR(glm::length(rig.main.GetTransform().Position() - glm::vec3(10, 5, -10)), 0.0f, 1e-5f);
    EXPECT_EQ(rig.camera.fieldOfView, 40.0f);

    // The live camera going away hands over to the next one, blended again.
    hit.GetObject().SetActive(false);
    rig.world.Tick(0.1f);
    EXPECT_EQ(rig.brain.LiveCamera(), &run);
    EXPECT_TRUE(rig.brain.IsBlending());
}

TEST(CameraBrain, ABlendTimeOfZeroCuts) {
    Rig rig;
    rig.brain.blendTime = 0.0f;
    StillCamera(rig.world, "A", {0, 0, 0}, 10);
    auto& b = StillCamera(rig.world, "B", {4, 0, 0}, 1);
    rig.world.Tick(0.1f);
    b.priority = 20;
    rig.world.Tick(0.1f);
    EXPECT_FALSE(rig.brain.IsBlending());
    EXPECT_EQ(rig.main.GetTransform().Position(), glm::vec3(4, 0, 0));
}

TEST(VirtualCamera, FollowOffsetIsInTheTargetsHeadingFrame) {
    Rig rig;
    auto& character = rig.world.CreateObject("Character");
    auto& cam = StillCamera(rig.world, "Run", {0, 0, 0}, 10);
    cam.follow = &character.GetTransform();
    cam.followDamping = 0.0f;
    cam.aimDamping = 0.0f;
    cam.followOffset = {0.0f, 7.45f, -10.28918f};
    // The track turns right: the character heads along +X, tilted a little (heading ignores pitch).
    character.GetTransform().SetPosition({5, 0, 20});
    character.GetTransform().SetRotation(Math::EulerToQuat({-10, 90, 0}));
    rig.world.Tick(0.1f);
    glm::vec3 expected = glm::vec3(5, 0, 20) + glm::vec3(-10.28918f, 7.45f, 0.0f);
    EXPECT_NEAR(glm::length(rig.main.GetTransform().Position() - expected), 0.0f, 1e-3f);
    // Aimed at the target (plus its aim offset).
    glm::vec3 look = glm::normalize(glm::vec3(5, 1, 20) - expected);
    EXPECT_GT(glm::dot(rig.main.GetTransform().Forward(), look), 0.9999f);
}

TEST(VirtualCamera, DampingClosesOnTheTargetGradually) {
    Rig rig;
    auto& character = rig.world.CreateObject("Character");
    auto& cam = StillCamera(rig.world, "Run", {0, 0, 0}, 10);
    cam.follow = &character.GetTransform();
    cam.followOffset = {0, 0, -5};
    cam.followDamping = 0.5f;
    rig.world.Tick(0.1f);  // first frame: placed at once
    EXPECT_NEAR(cam.State().position.z, -5.0f, 1e-4f);
    character.GetTransform().SetPosition({0, 0, 10});
    rig.world.Tick(0.5f / 5);
    float z1 = cam.State().position.z;
    EXPECT_GT(z1, -5.0f);
    EXPECT_LT(z1, 5.0f);
    for (int i = 0; i < 100; ++i) rig.world.Tick(0.1f);
    EXPECT_NEAR(cam.State().position.z, 5.0f, 1e-3f);
}

TEST(VirtualCamera, NoiseGainZeroIsStillAndAGainShakesWithinItsAmplitude) {
    Rig rig;
    auto& cam = StillCamera(rig.world, "Run", {0, 2, -6}, 10);
    cam.noise.positionAmplitude = glm::vec3(0.1f);
    cam.noise.rotationAmplitude = glm::vec3(1.0f);
    rig.world.Tick(0.02f);
    const glm::vec3 p0 = rig.main.GetTransform().Position();
    const glm::quat r0 = rig.main.GetTransform().Rotation();
    for (int i = 0; i < 50; ++i) {
        rig.world.Tick(0.02f);
        EXPECT_EQ(rig.main.GetTransform().Position(), p0);
        EXPECT_EQ(rig.main.GetTransform().Rotation(), r0);
    }
    cam.noise.amplitudeGain = 3.0f;  // e.g. a shake of 0.15 × 20
    float moved = 0.0f;
    for (int i = 0; i < 100; ++i) {
        rig.world.Tick(0.02f);
        float off = glm::length(rig.main.GetTransform().Position() - p0);
        moved = std::max(moved, off);
        EXPECT_LE(off, 3.0f * 0.1f * std::sqrt(3.0f) + 1e-4f);
    }
    EXPECT_GT(moved, 0.05f);
    // Smooth, not a fresh random offset each frame: short frames make small steps.
    glm::vec3 prev = rig.main.GetTransform().Position();
    for (int i = 0; i < 200; ++i) {
        rig.world.Tick(0.001f);
        glm::vec3 p = rig.main.GetTransform().Position();
        EXPECT_LT(glm::length(p - prev), 0.03f);
        prev = p;
    }
    // The object keeps the damped pose; the shake is only in what the brain shows.
    EXPECT_EQ(cam.GetTransform().Position(), p0);
}

// Two shaking cameras alike in everything: one is read every frame, the other only now and then
// (and twice running). Whenever the second is read it must show exactly the first's pose, and a
// second read must not shake it again; a change to the shake after an update waits for the next.
TEST(VirtualCamera, AShakingCameraReadNowAndThenShowsThePoseOfOneReadEveryFrame) {
    Rig rig;
    auto shaking = [&](const char* name) -> VirtualCamera& {
        VirtualCamera& cam = StillCamera(rig.world, name, {0, 2, -6}, 10);
        cam.noise.positionAmplitude = glm::vec3(0.1f);
        cam.noise.rotationAmplitude = glm::vec3(1.0f);
        cam.noise.amplitudeGain = 2.0f;
        return cam;
    };
    VirtualCamera& unseen = shaking("Unseen");
    VirtualCamera& watched = shaking("Watched");  // live (the later of equals): the brain reads it
    for (int frame = 1; frame <= 40; ++frame) {
        rig.world.Tick(0.02f);
        const CameraPose expected = watched.State();
        if (frame % 7 == 0) {  // after this frame's update: shown from the next (frame 21 reads it)
            unseen.noise.amplitudeGain = watched.noise.amplitudeGain = 2.0f + float(frame / 7);
        }
        if (frame % 3 != 0) continue;
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(unseen.State().position, expected.position) << "frame " << frame << ", read " << read;
            EXPECT_EQ(unseen.State().rotation, expected.rotation) << "frame " << frame << ", read " << read;
        }
        EXPECT_NE(expected.position, glm::vec3(0, 2, -6)) << "frame " << frame;  // it does shake
    }
}
