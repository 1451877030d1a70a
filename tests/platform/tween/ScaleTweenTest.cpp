/*
 * Drives ScaleTween through world ticks and checks when it moves, finishes and disappears.
 * ScaleTween::To starts a tween on a transform with an end scale and a duration; chained calls
 * switch it to real time and add a completion callback. The tests use the time scale to tell the
 * two clocks apart, and the last one checks the easing curves by themselves.
 */
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/tween/ScaleTween.h"
#include "platform/tween/TweenSystem.h"

using namespace Platform;

TEST(ScaleTween, ARealTimeTweenFinishesInItsDurationAtTimeScaleZero) {
    World world;
    world.SetTimeScale(0.0f);
    auto& hand = world.CreateObject("Hand");
    hand.GetTransform().SetLocalScale(glm::vec3(2.0f));
    int completions = 0;
    ScaleTween::To(hand.GetTransform(), 0.1f, 0.8f).SetRealTime().OnComplete([&] { ++completions; });
    // Seven ticks make 0.7 s of the 0.8 s duration, so the scale must still be on its way; the
    // eighth tick below completes it.
    for (int i = 0; i < 7; ++i) world.Tick(0.1f);
    glm::vec3 s = hand.GetTransform().LocalScale();
    EXPECT_LT(s.x, 2.0f);
    EXPECT_GT(s.x, 0.1f);
    EXPECT_EQ(s.x, s.y);
    EXPECT_EQ(s.y, s.z);
    EXPECT_EQ(completions, 0);
    world.Tick(0.1f);
    // Exact, so the last step must set the end value itself and not a rounded interpolation.
    EXPECT_EQ(hand.GetTransform().LocalScale(), glm::vec3(0.1f));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(hand.GetComponent<ScaleTween>(), nullptr);  // removed itself
    world.Tick(0.1f);
    EXPECT_EQ(completions, 1);
}

TEST(ScaleTween, AScaledTweenWaitsWhileTheGameIsFrozen) {
    World world;
    auto& circle = world.CreateObject("Circle");
    auto& tween = ScaleTween::To(circle.GetTransform(), 0.1f, 0.8f);
    EXPECT_EQ(tween.GetEase(), DefaultEase);
    world.Tick(0.2f);
    glm::vec3 partway = circle.GetTransform().LocalScale();
    EXPECT_LT(partway.x, 1.0f);
    world.SetTimeScale(0.0f);
    // Two seconds of frozen ticks, longer than the whole tween, must not change the scale at all.
    for (int i = 0; i < 20; ++i) world.Tick(0.1f);
    EXPECT_EQ(circle.GetTransform().LocalScale(), partway);
    world.SetTimeScale(1.0f);
    // 0.6 s remain after the first 0.2 s; the seventh tick is spare, so rounding in the summed
    // time cannot leave the tween unfinished.
    for (int i = 0; i < 7; ++i) world.Tick(0.1f);
    EXPECT_EQ(circle.GetTransform().LocalScale(), glm::vec3(0.1f));
}

TEST(ScaleTween, DiesWithItsObject) {
    World world;
    auto& hand = world.CreateObject("Hand");
    bool completed = false;
    ScaleTween::To(hand.GetTransform(), 0.1f, 0.8f).SetRealTime().OnComplete([&] { completed = true; });
    world.Tick(0.1f);
    world.Destroy(hand);
    // Runs to 1.3 s in all, well past the duration, so a tween that outlived its object would have
    // called back.
    for (int i = 0; i < 12; ++i) world.Tick(0.1f);
    EXPECT_FALSE(completed);
    EXPECT_EQ(world.GetSystem<TweenSystem>()->Count(), 0u);
}

TEST(ScaleTween, EasesStartAtZeroEndAtOneAndRiseInBetween) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                   Ease::InOutCubic, Ease::InOutSine}) {
        EXPECT_NEAR(Evaluate(e, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(Evaluate(e, 1.0f), 1.0f, 1e-6f);
        float prev = 0.0f;
        for (int i = 1; i <= 100; ++i) {
            float v = Evaluate(e, i / 100.0f);
            // The small allowance is for float rounding between neighbouring samples, not for a
            // curve that dips.
            EXPECT_GE(v, prev - 1e-6f) << int(e) << " at " << i;
            prev = v;
        }
        // Input past 1 is held at the end value, so a late tick cannot overshoot.
        EXPECT_EQ(Evaluate(e, 2.0f), Evaluate(e, 1.0f));
    }
}
