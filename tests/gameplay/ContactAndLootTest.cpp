// Contacts by tag, enemies, money bags, glass boxes and the follow camera.
#include <gtest/gtest.h>

#include "platform/core/Screen.h"
#include "platform/haptics/Haptics.h"
#include "platform/spline/SplineFollower.h"
#include "tests/gameplay/support/LevelFixture.h"

namespace Punchrun::Testing {
namespace {

using Platform::HapticPreset;
using Platform::Object;
using Platform::World;
using State = LevelManager::LevelState;

// Length of one frame in seconds. The frame counts below are derived from it: 20 frames make 1 s
// and 58 make 2.9 s, so changing it shifts every timed check.
constexpr float Dt = 0.05f;

// Each test gets its own world and level. Contacts are handed straight to the detectors through
// ContactBegan, so a test decides who touches what and in which order, without steering objects
// into each other.
class ContactTest : public ::testing::Test {
protected:
    // The screen size is set before the level is built, and one frame runs so that tests start
    // from a level past its first frame.
    void SetUp() override {
        Platform::Screen::SetSize(1080, 1920);
        rig = BuildLevel(world);
        world.Tick(Dt);
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Tick(Dt);
    }
    static Platform::Contact With(Object& o) { return LevelRig::ContactWith(o); }

    // Members are built in this order and destroyed in reverse, so the session exists before the
    // world and outlives it, and the rig, which points into the world, goes first.
    GameSession session{1};
    World world;
    LevelRig rig;
};

TEST_F(ContactTest, ArmsDoNotCollectOnlyTheBodyDoes) {
    rig.rightFist->ContactBegan(With(*rig.coin));
    rig.rightFist->ContactBegan(With(*rig.moneybag.coinBag));
    EXPECT_FALSE(rig.level->coinTOUI);
    EXPECT_FALSE(rig.coin->IsDestroyPending());
    EXPECT_FALSE(rig.moneybag.coinBag->IsDestroyPending());
    // The coin is the same one the fist has just touched, so this also shows that the fist's
    // contact left it available to the body.
    rig.body->ContactBegan(With(*rig.coin));
    EXPECT_TRUE(rig.level->coinTOUI);
    EXPECT_EQ(rig.level->count, 1);
    EXPECT_TRUE(rig.coin->IsDestroyPending());
}

TEST_F(ContactTest, EveryHitAndPickupIsFeltAsASuccessAndEveryBumpAsAFailure) {
    using P = HapticPreset;
    struct Case {
        const char* name;
        bool byArm;
        // A function rather than a pointer, because every case builds its own level and the object
        // does not exist yet when the table is written.
        Object* (*touched)(LevelRig&);
        // The presets expected from this one contact, in order; an empty list means no vibration.
        std::vector<P> played;
    };
    const Case cases[] = {
        {"arm on an enemy", true, [](LevelRig& r) { return r.enemy.root; }, {P::Success}},
        {"body on an enemy", false, [](LevelRig& r) { return r.enemy.root; }, {P::Failure}},
        {"arm on a money bag", true, [](LevelRig& r) { return r.moneybag.container; }, {P::Success}},
        {"body on a money bag", false, [](LevelRig& r) { return r.moneybag.container; }, {P::Success}},
        {"body on a coin bag", false, [](LevelRig& r) { return r.moneybag.coinBag; }, {P::Success}},
        {"arm on a coin bag", true, [](LevelRig& r) { return r.moneybag.coinBag; }, {}},
        {"body on a coin", false, [](LevelRig& r) { return r.coin; }, {}},
        {"arm on a coin", true, [](LevelRig& r) { return r.coin; }, {}},
        {"arm on a glass box", true, [](LevelRig& r) { return r.glassBox.root; }, {P::Success}},
        {"body on a glass box", false, [](LevelRig& r) { return r.glassBox.root; }, {P::Failure}},
        {"arm on an enemy's limb", true, [](LevelRig& r) { return &r.enemy.limbBody->GetObject(); }, {}},
    };
    for (const Case& c : cases) {
        // A fresh level per case keeps an enemy knocked over or a bag burst in one row from
        // changing the result of the next.
        World w;
        LevelRig r = BuildLevel(w);
        w.Tick(Dt);
        // Created after the first frame and just before the contact, so the list holds nothing
        // from building the level.
        Platform::HapticRecorder vibrations;
        (c.byArm ? r.rightFist : r.body)->ContactBegan(LevelRig::ContactWith(*c.touched(r)));
        // Only the contact itself: a coin it starts is felt when it reaches the counter.
        EXPECT_EQ(vibrations.Played(), c.played) << c.name;
    }
}

TEST_F(ContactTest, TheBodyIsBumpedByEnemiesAndGlassBoxesWithoutHurtingThem) {
    for (Object* other : {rig.enemy.root, rig.glassBox.root}) {
        // Both marks of a bump are cleared for each object; otherwise the glass box would pass on
        // what the enemy's bump had left behind.
        PlayerManager::Instance->bumped = false;
        rig.gameCam->noise.amplitudeGain = 0.0f;
        rig.body->ContactBegan(With(*other));
        EXPECT_TRUE(PlayerManager::Instance->bumped) << other->Name();
        EXPECT_FLOAT_EQ(rig.gameCam->noise.amplitudeGain, 3.0f) << other->Name();
    }
    // Neither target has reacted: the enemy's box and the glass box's outer collider stay on, and
    // no hit or break is recorded.
    EXPECT_FALSE(rig.enemy.enemy->hit);
    EXPECT_TRUE(rig.enemy.box->IsEnabled());
    EXPECT_TRUE(rig.glassBox.outer->IsEnabled());
    EXPECT_FALSE(rig.glassBox.glass->coinEnabled);
}

TEST_F(ContactTest, APunchBeforeTheFinishKnocksTheEnemyOverOnce) {
    // While the enemy stands, its limbs are kinematic with their colliders off; the punch reverses
    // both and turns off the root's box instead.
    EXPECT_TRUE(rig.enemy.limbBody->isKinematic);
    EXPECT_FALSE(rig.enemy.limbCollider->IsEnabled());
    rig.rightFist->ContactBegan(With(*rig.enemy.root));
    EXPECT_TRUE(rig.enemy.enemy->hit);
    EXPECT_FALSE(rig.enemy.limbBody->isKinematic);
    EXPECT_TRUE(rig.enemy.limbCollider->IsEnabled());
    EXPECT_FALSE(rig.enemy.box->IsEnabled());
    EXPECT_EQ(rig.enemy.skin->material, rig.deathMat);
    EXPECT_EQ(rig.level->multiply, 1);
    EXPECT_FALSE(rig.enemy.enemy->final);
    // Its box is off, so further contacts come from the limbs, which carry no rule's tag.
    rig.rightFist->ContactBegan(With(rig.enemy.limbBody->GetObject()));
    // A final enemy has its label after one frame, so a frame must pass before the missing label
    // below proves anything.
    Tick();
    EXPECT_EQ(rig.level->multiply, 1);
    EXPECT_FALSE(rig.enemy.enemy->obj.Alive());
}

TEST_F(ContactTest, AnEnemyTakesItsOwnAnimatorAndAPunchStopsIt) {
    EnemyRig& e = rig.enemy;
    EXPECT_EQ(e.enemy->animator.TryGet(), e.animator);
    Tick(3);
    const float playing = e.animator->CurrentTime();
    EXPECT_GT(playing, 0.0f);  // the idle runs while the enemy stands
    rig.level->levelState = State::Playing;
    rig.rightFist->ContactBegan(With(*e.root));
    EXPECT_TRUE(e.enemy->hit);
    EXPECT_FALSE(e.animator->IsEnabled());
    EXPECT_EQ(e.rootBody->constraints, Platform::RigidbodyConstraints::None);
    // Punched in play it collapses where it stands: no push.
    EXPECT_EQ(e.limbBody->Velocity(), glm::vec3(0.0f));
    // Five more frames would add 0.25 s to a running animator; the time must still equal the value
    // saved before the punch.
    Tick(5);
    EXPECT_FLOAT_EQ(e.animator->CurrentTime(), playing);
}

TEST_F(ContactTest, AnEnemyWithoutItsOwnAnimatorIsFreedButNotCountedAsHit) {
    // The scene gave the field an animator below the root; only the root's own counts.
    world.BeginCreationBatch();
    Object& root = world.CreateObject("OddEnemy");
    root.SetTag("Enemy");
    root.GetTransform().SetPosition(rig.TrackPoint(0.35));
    auto& rootBody = root.AddComponent<Platform::Rigidbody>();
    rootBody.isKinematic = true;
    rootBody.constraints = Platform::RigidbodyConstraints::FreezeAll;
    auto& box = root.AddComponent<Platform::BoxCollider>();
    Object& limb = world.CreateObject("Limb", &root.GetTransform());
    auto& limbBody = limb.AddComponent<Platform::Rigidbody>();
    auto& limbCollider = limb.AddComponent<Platform::BoxCollider>();
    auto& childAnimator = limb.AddComponent<Platform::Animator>();
    auto& enemy = root.AddComponent<EnemyManager>();
    enemy.animator = childAnimator;
    // No frame runs between this call and the checks below, so closing the batch is what sets the
    // enemy up. The child animator assigned above is dropped, and the limb is made kinematic with
    // its collider off.
    world.EndCreationBatch();
    EXPECT_FALSE(enemy.animator.Alive());
    EXPECT_TRUE(limbBody.isKinematic);
    EXPECT_FALSE(limbCollider.IsEnabled());

    // The punch stops at the animator (the frame logs the missing reference once); the steps
    // before it took effect, and the rest of the contact's handling does not happen.
    EXPECT_THROW(rig.rightFist->ContactBegan(With(root)), Platform::MissingReference);
    EXPECT_FALSE(limbBody.isKinematic);
    EXPECT_TRUE(limbCollider.IsEnabled());
    EXPECT_EQ(rootBody.constraints, Platform::RigidbodyConstraints::None);
    // These belong to the steps after the throw, so they keep their old values: no hit recorded,
    // the child's animator running and the root's box still on.
    EXPECT_FALSE(enemy.hit);
    EXPECT_TRUE(childAnimator.IsEnabled());
    EXPECT_TRUE(box.IsEnabled());
}

TEST_F(ContactTest, FinalEnemiesRaiseTheMultiplierAndFlyToAlternateSides) {
    // Position and state are set by hand to stand for a player already punching final enemies,
    // without playing through the level.
    rig.player.follower->SetPercent(0.91);
    rig.level->levelState = State::Hitting;
    // The multiplier starts at 1 and each final enemy raises it by one, so the first label reads X
    // 2 and three enemies end at 4. Both arrays are indexed by enemy and need an entry for each
    // one in the rig.
    const char* labels[] = {"X 2", "X 3", "X 4"};
    // Before the punches the multiplier is 1, 2 and 3, so the first and third go right and the
    // second left. Multiplying the x velocity by the sign lets one check cover both directions.
    const float side[] = {+1.0f, -1.0f, +1.0f};  // odd multiplier: from the left centre, pushed right
    for (size_t i = 0; i < rig.finalEnemies.size(); ++i) {
        EnemyRig& e = rig.finalEnemies[i];
        rig.rightFist->ContactBegan(With(*e.root));
        EXPECT_TRUE(e.enemy->final);
        Tick();
        // ASSERT stops the test here, because the next line dereferences the label.
        ASSERT_TRUE(e.enemy->obj.Alive()) << i;
        EXPECT_EQ(e.enemy->obj->GetComponent<Platform::Text>()->text, labels[i]);
        EXPECT_GT(e.limbBody->Velocity().x * side[i], 0.0f) << i;
    }
    EXPECT_EQ(rig.level->multiply, 4);
    // The labels rise towards height 5.5 and fade.
    Object& label = *rig.finalEnemies[0].enemy->obj;
    // Height and alpha are copied before the frames run, since the label changes in place. Ten
    // frames are 0.5 s, so at 0.5 per second alpha must drop by 0.25.
    const float y = label.GetTransform().Position().y;
    const float alpha = label.GetComponent<Platform::Text>()->color.w;
    Tick(10);
    EXPECT_GT(label.GetTransform().Position().y, y);
    EXPECT_LT(label.GetTransform().Position().y, EnemyManager::LabelHeight);
    EXPECT_NEAR(label.GetComponent<Platform::Text>()->color.w, alpha - 0.5f * 10 * Dt, 1e-4f);
}

TEST_F(ContactTest, TheBodyBurstsAMoneybagLikeAPunch) {
    for (CollisionDetection* by : {rig.body, rig.rightFist}) {
        // Both detectors hit the same bag with no frame in between, so the flag is cleared for the
        // second one to set it again.
        rig.moneybag.bag->hit = false;
        by->ContactBegan(With(*rig.moneybag.container));
        EXPECT_TRUE(rig.moneybag.bag->hit);
    }
}

TEST_F(ContactTest, MoneybagIsRemovedOnlyIfItsCoinBagWasCollectedWhenTheBurstEnds) {
    struct Case {
        const char* name;
        // The contact comes before that frame's tick, counted from the punch: 20 is about 1 s and
        // 80 about 4 s, when the burst is already over and collecting no longer removes the bag.
        int collectAtFrame;  // -1: never
        bool removed;
    };
    const Case cases[] = {{"collected after 1 s", 20, true},
                          {"never collected", -1, false},
                          {"collected after 4 s", 80, false}};
    for (const Case& c : cases) {
        World w;
        LevelRig r = BuildLevel(w);
        w.Tick(Dt);
        EXPECT_TRUE(r.moneybag.pieceBody->isKinematic);
        r.rightFist->ContactBegan(LevelRig::ContactWith(*r.moneybag.container));
        // Taken while the bag exists. The rig's plain pointer cannot tell when the object is gone,
        // but this reference can.
        Platform::Ref<Object> bag = r.moneybag.root;
        for (int frame = 1; frame <= 100; ++frame) {
            if (frame == c.collectAtFrame) r.body->ContactBegan(LevelRig::ContactWith(*r.moneybag.coinBag));
            w.Tick(Dt);
            if (frame == 1) {
                EXPECT_FALSE(r.moneybag.box->IsEnabled()) << c.name;
                EXPECT_FALSE(r.moneybag.pieceBody->isKinematic) << c.name;
            }
            if (frame == 58) {
                EXPECT_TRUE(bag.Alive()) << c.name << ": still bursting at 2.9 s";
            }
        }
        EXPECT_EQ(!bag.Alive(), c.removed) << c.name;
        // The bag's component is read just while its root is alive; a bag that stays has its hit
        // flag cleared again.
        if (bag.Alive()) {
            EXPECT_FALSE(r.moneybag.bag->hit) << c.name;
        }
    }
}

TEST_F(ContactTest, BrokenGlassHidesAtOnceAndOpensItsInnerColliderAFifthOfASecondLater) {
    EXPECT_FALSE(rig.glassBox.inner->IsEnabled());
    rig.rightFist->ContactBegan(With(*rig.glassBox.root));
    EXPECT_FALSE(rig.glassBox.outer->IsEnabled());
    EXPECT_TRUE(rig.glassBox.glass->coinEnabled);
    Tick();
    for (Object* pane : rig.glassBox.panes) EXPECT_FALSE(pane->ActiveSelf());
    EXPECT_FALSE(rig.glassBox.inner->IsEnabled());  // 0.05 s
    // The checks fall after 1, 3 and 5 frames, on either side of 0.2 s. Frame 4 would land right
    // on the limit, where float rounding could decide.
    Tick(2);
    EXPECT_FALSE(rig.glassBox.inner->IsEnabled());  // 0.15 s
    Tick(2);
    EXPECT_TRUE(rig.glassBox.inner->IsEnabled());  // 0.25 s
    EXPECT_FALSE(rig.glassBox.glass->coinEnabled);
}

TEST_F(ContactTest, PassThroughGlassBoxDropsItsCollidersAndGoesAfterTwoSeconds) {
    World w;
    LevelRig r = BuildLevel(w, {.glassBoxThrough = true});
    Platform::Ref<Object> box = r.glassBox.root;
    w.Tick(Dt);
    EXPECT_FALSE(r.glassBox.outer->IsEnabled());
    EXPECT_FALSE(r.glassBox.inner->IsEnabled());
    // With the frame above this makes 37 frames, or 1.85 s; the six below bring it to 43, or 2.15
    // s, so the two-second limit lies between the checks.
    for (int i = 0; i < 36; ++i) w.Tick(Dt);  // 1.85 s
    EXPECT_TRUE(box.Alive());
    for (int i = 0; i < 6; ++i) w.Tick(Dt);  // 2.15 s
    EXPECT_FALSE(box.Alive());
}

TEST_F(ContactTest, CameraBlendsOutWhileHoldingAndHoldsAfterTheLift) {
    rig.level->levelState = State::Playing;
    CameraManager& cams = *rig.cameras;
    cams.SetCamOffset();  // not holding: straight to rest, whatever the scene gave
    EXPECT_FLOAT_EQ(rig.gameCam->followOffset.y, 7.45f);
    EXPECT_FLOAT_EQ(rig.gameCam->followOffset.z, -10.28918f);
    PlayerManager::Instance->stretch = true;
    // The world does not tick here; each call advances the blend by 0.05 s. After 1 s the offset
    // is halfway, y = (7.45 + 9.0) / 2 = 8.225, so the full way out takes longer than this hold.
    for (int i = 0; i < 20; ++i) cams.SetCamOffset();  // 1 s at the last tick's dt
    EXPECT_NEAR(rig.gameCam->followOffset.y, (7.45f + 9.0f) / 2, 1e-4f);
    EXPECT_NEAR(rig.gameCam->followOffset.z, (-10.28918f - 14.0f) / 2, 1e-4f);
    PlayerManager::Instance->stretch = false;
    cams.SetCamOffset();
    EXPECT_FLOAT_EQ(rig.gameCam->followOffset.y, 9.0f);  // cut to 1, then 0.95 / 0.5 clamps to 1
    // With the call above, 20 steps of 0.05 bring the timer from 1 to 0. Divided by 0.5 and
    // clamped, it keeps the camera fully out until the timer falls below 0.5, then brings it back
    // to rest.
    for (int i = 0; i < 19; ++i) cams.SetCamOffset();
    EXPECT_NEAR(rig.gameCam->followOffset.y, 7.45f, 1e-4f);
    // The argument is not the gain itself: 0.15 yields a gain of 3.0, and zero stops the shake.
    cams.SetCameraShake(0.15f);
    EXPECT_FLOAT_EQ(rig.gameCam->noise.amplitudeGain, 3.0f);
    cams.SetCameraShake(0.0f);
    EXPECT_FLOAT_EQ(rig.gameCam->noise.amplitudeGain, 0.0f);
}

}  // namespace
}  // namespace Punchrun::Testing
