// Animators: clips chosen by an integer parameter, cross-fades, disabling, and the frame slot.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "tests/support/TestSupport.h"

using namespace Platform;

namespace {

constexpr float kDt = 0.1f;

std::shared_ptr<AnimationClip> Clip(const std::string& name, const std::string& bone, glm::vec3 from,
                                    glm::vec3 to, bool loop = true) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = 1.0f;
    clip->loop = loop;
    clip->tracks.push_back({bone, {{0.0f, from}, {1.0f, to}}, {}});
    return clip;
}

struct Rig {
    World world;
    Object& root = world.CreateObject("Enemy");
    Object& arm = world.CreateObject("Arm", &root.GetTransform());
    Animator& animator = root.AddComponent<Animator>();
    const int id = Animator::StringToHash("Animation");
    Rig() {
        world.SetMaximumDeltaTime(1.0f);
        animator.crossFadeDuration = 0.0f;
        animator.states.push_back({0, Clip("idle", "Arm", {0, 0, 0}, {0, 0, 0}), 1.0f});
        animator.states.push_back({1, Clip("walk", "Arm", {0, 0, 0}, {10, 0, 0}), 1.0f});
        animator.states.push_back({2, Clip("win", "Arm", {0, 5, 0}, {0, 5, 0}, false), 1.0f});
    }
    glm::vec3 Arm() const { return arm.GetTransform().LocalPosition(); }
};

}  // namespace

TEST(Animator, IntegerParameterSwitchesClips) {
    Rig r;
    EXPECT_EQ(Animator::StringToHash("Animation"), r.id);
    EXPECT_NE(Animator::StringToHash("animation"), r.id);
    EXPECT_EQ(r.animator.GetInteger(r.id), 0);  // never set: 0, the idle state

    r.world.Tick(kDt);
    EXPECT_EQ(r.animator.CurrentState(), 0);
    r.animator.SetInteger(r.id, 1);
    r.world.Tick(kDt);  // the walk starts at its beginning...
    EXPECT_EQ(r.animator.CurrentState(), 1);
    EXPECT_NEAR(r.Arm().x, 0.0f, 1e-5f);
    for (int i = 0; i < 3; ++i) r.world.Tick(kDt);  // ...and moves the arm 10 per second
    EXPECT_NEAR(r.Arm().x, 3.0f, 1e-4f);
    for (int i = 0; i < 9; ++i) r.world.Tick(kDt);  // looping: 1.2 s in is 0.2 s in
    EXPECT_NEAR(r.Arm().x, 2.0f, 1e-3f);

    r.animator.SetInteger(r.id, 2);
    for (int i = 0; i < 30; ++i) r.world.Tick(kDt);  // a clip that does not loop holds its end
    EXPECT_EQ(r.Arm(), glm::vec3(0, 5, 0));

    // A value without a state keeps the current one playing, with one warning.
    LogCapture log;
    r.animator.SetInteger(r.id, 7);
    r.world.Tick(kDt);
    r.world.Tick(kDt);
    EXPECT_EQ(r.animator.CurrentState(), 2);
    EXPECT_EQ(log.Warnings(), std::vector<std::string>{"Animator on 'Enemy': no state for Animation = 7"});
}

TEST(Animator, CrossFadeBlendsFromTheCurrentPose) {
    Rig r;
    r.animator.crossFadeDuration = 0.4f;
    r.animator.SetInteger(r.id, 2);
    r.world.Tick(kDt);  // the first state starts without a blend
    EXPECT_EQ(r.Arm(), glm::vec3(0, 5, 0));
    r.animator.SetInteger(r.id, 0);
    r.world.Tick(kDt);
    EXPECT_TRUE(r.animator.IsInTransition());
    EXPECT_NEAR(r.Arm().y, 5.0f * 0.75f, 1e-4f);  // a quarter of the way to idle's 0
    r.world.Tick(kDt);
    EXPECT_NEAR(r.Arm().y, 2.5f, 1e-4f);
    for (int i = 0; i < 2; ++i) r.world.Tick(kDt);
    EXPECT_FALSE(r.animator.IsInTransition());
    EXPECT_NEAR(r.Arm().y, 0.0f, 1e-5f);
}

TEST(Animator, DisabledAnimatorLeavesThePoseAndResumesWhereItStopped) {
    Rig r;
    r.animator.SetInteger(r.id, 1);
    for (int i = 0; i < 3; ++i) r.world.Tick(kDt);
    const float before = r.Arm().x;
    r.animator.SetEnabled(false);
    r.arm.GetTransform().SetLocalPosition({0, -1, 0});  // physics (a ragdoll) takes the bone
    for (int i = 0; i < 5; ++i) r.world.Tick(kDt);
    EXPECT_EQ(r.Arm(), glm::vec3(0, -1, 0));
    r.animator.SetEnabled(true);
    r.world.Tick(kDt);
    EXPECT_NEAR(r.Arm().x, before + 1.0f, 1e-4f);

    r.root.SetActive(false);  // an inactive object's animator does nothing either
    r.arm.GetTransform().SetLocalPosition({0, -2, 0});
    r.world.Tick(kDt);
    EXPECT_EQ(r.Arm(), glm::vec3(0, -2, 0));
}

TEST(Animator, LateFrameStepOverridesTheAnimatedBone) {
    // The player tilts its spine in LateFrameStep, after the animator has posed it.
    struct Tilt : Component {
        Transform* bone = nullptr;
        glm::vec3 seenInFrameStep{0.0f};
        void FrameStep() override { seenInFrameStep = bone->LocalPosition(); }
        void LateFrameStep() override {
            bone->SetLocalPosition(bone->LocalPosition() + glm::vec3(0, 0, 100));
        }
    };
    Rig r;
    auto& tilt = r.root.AddComponent<Tilt>();
    tilt.bone = &r.arm.GetTransform();
    r.animator.SetInteger(r.id, 1);
    for (int i = 0; i < 4; ++i) r.world.Tick(kDt);
    EXPECT_NEAR(r.Arm().x, 3.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r.Arm().z, 100.0f);               // the override stands at the end of the frame
    EXPECT_FLOAT_EQ(tilt.seenInFrameStep.z, 100.0f);  // FrameStep ran before the animator re-posed it
    EXPECT_NEAR(tilt.seenInFrameStep.x, 2.0f, 1e-4f);
}

TEST(Animator, ClipFileDrivesNamedBonesAndUnknownBonesAreReportedOnce) {
    std::string error;
    auto clip = AnimationClip::LoadFile(TestSupport::FixturePath("anim/nod.json"), error);
    ASSERT_TRUE(clip) << error;
    World world;
    world.SetMaximumDeltaTime(1.0f);
    Object& root = world.CreateObject("Guard");
    Object& spine = world.CreateObject("Spine", &root.GetTransform());
    Object& head = world.CreateObject("Head", &spine.GetTransform());
    auto& animator = root.AddComponent<Animator>();
    animator.states.push_back({0, clip, 1.0f});
    world.Tick(0.0f);
    world.Tick(0.25f);
    EXPECT_NEAR(spine.GetTransform().LocalPosition().y, 1.25f, 1e-5f);
    EXPECT_NEAR(head.GetTransform().LocalEulerAngles().x, 45.0f, 1e-2f);  // halfway to the 90° nod
    world.Tick(0.25f);
    EXPECT_NEAR(head.GetTransform().LocalEulerAngles().x, 90.0f, 1e-2f);

    // The same clip on a rig without a head: the spine still moves, one warning names the bone.
    LogCapture log;
    Object& other = world.CreateObject("Scout");
    Object& otherSpine = world.CreateObject("Spine", &other.GetTransform());
    auto& second = other.AddComponent<Animator>();
    second.states.push_back({0, clip, 2.0f});
    for (int i = 0; i < 3; ++i) world.Tick(0.1f);
    EXPECT_NEAR(otherSpine.GetTransform().LocalPosition().y, 1.4f, 1e-4f);
    EXPECT_EQ(log.Warnings(),
              std::vector<std::string>{
                  "Animator on 'Scout': clip 'nod' moves 'Spine/Head', which is not in its hierarchy"});
}

// Far from every focus an animator leaves its bones alone; coming near, it poses them exactly
// (float for float) as one that posed every frame, also across a state change and cross-fade
// that happened while it was far.
TEST(Animator, FarFromTheFociOnlyTheClockMovesAndComingNearPosesAsIfItHadPosedThroughout) {
    Rig far, reference;
    for (Rig* r : {&far, &reference}) r->animator.crossFadeDuration = 0.3f;
    Object& focus = far.world.CreateObject("Player");
    focus.GetTransform().SetPosition({500, 0, 0});
    AnimatorSystem::Of(far.world).SetFoci({&focus.GetTransform()}, 100.0f);
    const float dts[] = {0.016f, 0.0166667f, 0.033f, 0.02f};
    auto tick = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            for (Rig* r : {&far, &reference}) r->world.Tick(dts[i % 4]);
    };
    for (Rig* r : {&far, &reference}) r->animator.SetInteger(r->id, 1);
    tick(1);  // the first state is entered and posed even far away
    EXPECT_EQ(far.Arm(), reference.Arm());
    const glm::vec3 left = far.Arm();
    tick(20);
    EXPECT_EQ(far.Arm(), left);  // resting: the walk did not move it
    EXPECT_NE(reference.Arm(), left);
    EXPECT_EQ(AnimatorSystem::Of(far.world).Resting(), 1u);
    EXPECT_EQ(far.animator.CurrentTime(), reference.animator.CurrentTime());
    for (Rig* r : {&far, &reference}) r->animator.SetInteger(r->id, 0);  // a cross-fade begins
    tick(3);
    EXPECT_EQ(far.Arm(), reference.Arm());  // a fade is always played out in full
    focus.GetTransform().SetPosition({50, 0, 0});
    tick(1);
    EXPECT_EQ(AnimatorSystem::Of(far.world).Resting(), 0u);
    for (int i = 0; i < 12; ++i) {
        tick(1);
        EXPECT_EQ(far.Arm(), reference.Arm()) << "frame " << i;
    }
    // Disabled while resting (physics taking the bones over): the bones stand where posing every
    // frame would have left them.
    focus.GetTransform().SetPosition({500, 0, 0});
    tick(7);
    EXPECT_EQ(AnimatorSystem::Of(far.world).Resting(), 1u);
    for (Rig* r : {&far, &reference}) r->animator.SetEnabled(false);
    EXPECT_EQ(far.Arm(), reference.Arm());
    for (Rig* r : {&far, &reference}) r->animator.SetEnabled(true);
    // Foci named but gone: everything poses.
    for (Rig* r : {&far, &reference}) r->animator.SetInteger(r->id, 1);
    far.world.Destroy(focus);
    tick(15);
    EXPECT_EQ(far.Arm(), reference.Arm());
}

// A crowd in one world shares its clips' samples within a step; each member must still pose
// exactly as it does alone in a world of its own: two on the same clip from the same frame, one
// started later, a faster one, one cross-fading to another state, a clip edited between steps,
// and more members playing apart than a step shares samples for.
TEST(Animator, ACrowdSharingClipsPosesEachMemberExactlyAsItWouldAlone) {
    auto walk = Clip("walk", "Arm", {0, 0, 0}, {10, 0, 0});
    walk->tracks[0].rotations = {{0.0f, glm::quat(1, 0, 0, 0)},
                                 {1.0f, glm::angleAxis(2.0f, glm::vec3(0, 1, 0))}};
    auto idle = Clip("idle", "Arm", {0, 1, 0}, {0, 2, 0});
    struct Member {
        float speed;
        int enabledFrom, idleFrom;  // frames
    };
    const Member members[] = {{1.0f, 0, 99}, {1.0f, 0, 99}, {1.0f, 3, 99}, {1.5f, 0, 99}, {1.0f, 0, 5},
                              {1.1f, 0, 99}, {1.2f, 0, 99}, {1.3f, 0, 99}, {1.4f, 0, 99}, {1.6f, 0, 99},
                              {1.7f, 0, 99}, {1.8f, 0, 99}, {1.9f, 0, 99}, {1.0f, 0, 99}};
    struct Placed {
        Animator* animator;
        const Transform* arm;
    };
    auto place = [&](World& world, const Member& m) {
        world.SetMaximumDeltaTime(1.0f);
        Object& root = world.CreateObject("Enemy");
        Object& arm = world.CreateObject("Arm", &root.GetTransform());
        Animator& a = root.AddComponent<Animator>();
        a.crossFadeDuration = 0.3f;
        a.speed = m.speed;
        a.states.push_back({0, walk, 1.0f});
        a.states.push_back({1, idle, 1.0f});
        a.SetEnabled(m.enabledFrom == 0);
        return Placed{&a, &arm.GetTransform()};
    };
    World crowd;
    std::vector<std::unique_ptr<World>> alone;
    std::vector<Placed> inCrowd, byItself;
    for (const Member& m : members) {
        inCrowd.push_back(place(crowd, m));
        alone.push_back(std::make_unique<World>());
        byItself.push_back(place(*alone.back(), m));
    }
    const int id = Animator::StringToHash("Animation");
    for (int frame = 0; frame < 14; ++frame) {
        if (frame == 9) walk->tracks[0].positions[1].value = {-4, 0, 0};  // edited between steps
        for (size_t i = 0; i < std::size(members); ++i)
            for (Placed* p : {&inCrowd[i], &byItself[i]}) {
                if (frame == members[i].enabledFrom) p->animator->SetEnabled(true);
                if (frame == members[i].idleFrom) p->animator->SetInteger(id, 1);
            }
        crowd.Tick(0.0166667f);
        for (auto& w : alone) w->Tick(0.0166667f);
        for (size_t i = 0; i < std::size(members); ++i) {
            EXPECT_EQ(inCrowd[i].arm->LocalPosition(), byItself[i].arm->LocalPosition()) << "member " << i << ", frame " << frame;
            EXPECT_EQ(inCrowd[i].arm->LocalRotation(), byItself[i].arm->LocalRotation()) << "member " << i << ", frame " << frame;
        }
    }
    // The members did play apart: the late and the fast one stand elsewhere than the first.
    EXPECT_NE(inCrowd[2].arm->LocalPosition(), inCrowd[0].arm->LocalPosition());
    EXPECT_NE(inCrowd[3].arm->LocalPosition(), inCrowd[0].arm->LocalPosition());
}

TEST(AnimationClip, BrokenClipsAreRefusedWithWhatAndWhere) {
    const std::string head = R"({"name": "x", "length": 1, "loop": true, "tracks": [)";
    const std::string track = R"({"bone": "Arm", "positions": [], "rotations": []})";
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"{\"name\": \"x\", ",
         "clip.json: line 1, column 15: syntax error while parsing object key - unexpected end of input; "
         "expected string literal"},
        {R"({"name": "x", "length": 0, "loop": true, "tracks": []})",
         "clip.json: length: 0 is not a positive number of seconds"},
        {head + R"({"bone": "Arm", "positions": [{"time": "soon", "value": [0, 0, 0]}], "rotations": []}]})",
         "clip.json: tracks[0].positions[0].time: expected a number, found a string"},
        {head + R"({"bone": "Arm", "positions": [], "rotations": [{"time": 1.5, "value": [0, 0, 0, 1]}]}]})",
         "clip.json: tracks[0].rotations[0].time: 1.5 is past the clip's length 1"},
        {head +
             R"({"bone": "Arm", "positions": [{"time": 0.5, "value": [0, 0, 0]}, {"time": 0.25, "value": [0, 0, 0]}], "rotations": []}]})",
         "clip.json: tracks[0].positions[1].time: keys must be in time order (0.25 comes after 0.5)"},
        {head + R"({"bone": "Arm", "positions": [], "rotations": [{"time": 0, "value": [0, 0, 0, 0]}]}]})",
         "clip.json: tracks[0].rotations[0].value: not a rotation (a quaternion of length 0)"},
        {head + track + "," + track + "]}",
         "clip.json: tracks[1].bone: \"Arm\" already has a track (tracks[0])"},
        {head + R"({"bone": "Arm", "positions": [], "rotation": []}]})",
         "clip.json: tracks[0].rotations: missing; tracks[0].rotation: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(AnimationClip::FromJson(c.text, "clip.json", error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_EQ(AnimationClip::LoadFile("/nonexistent/clip.json", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/clip.json"), std::string::npos) << error;
}
