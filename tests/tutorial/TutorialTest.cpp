// The tutorial's two lessons on the level fixture: prompts by track percent, the punch thrown for
// the player, the freeze after an early release with the prompt pulsing in real time, and the
// input kept off after the second lesson.
#include <gtest/gtest.h>

#include "platform/core/Screen.h"
#include "platform/spline/SplineFollower.h"
#include "platform/ui/Canvas.h"
#include "tests/gameplay/support/LevelFixture.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/WaitForSecondsRT.h"

namespace Punchrun::Testing {
namespace {

using Platform::Object;
using Platform::World;
using State = LevelManager::LevelState;
using Input = LevelManager::InputState;

constexpr float Dt = 0.02f;

// Sets the tutorial's prompt objects as a scene file would, through its scene fields.
struct PromptFields {
    Object *hand, *circle, *panel, *releasePanel;
    template <class F>
    void operator()(std::string_view name, F& field) {
        if constexpr (std::is_same_v<F, Platform::Ref<Object>>) {
            if (name == "hand") field = hand;
            if (name == "circle") field = circle;
            if (name == "panel") field = panel;
            if (name == "releasePanel") field = releasePanel;
        }
    }
};

class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Screen::SetSize(1080, 1920);
        LevelOptions o;
        o.extra = [this](World& w, LevelRig& r) {
            Object& canvasObject = w.CreateObject("TutorialCanvas");
            canvas = &canvasObject.AddComponent<Platform::Canvas>();
            canvasObject.SetActive(false);
            tutorial = &w.CreateObject("Tutorial").AddComponent<TutorialManager>();
            for (double p : {0.4, 0.6}) {
                auto& mark = w.CreateObject("Mark").AddComponent<Platform::SplinePositioner>();
                mark.path = r.player.track;
                mark.SetPercent(p);
                tutorial->enemy.emplace_back(&mark);
            }
            tutorial->tutorialCanvas = canvas;
            hand = &w.CreateObject("Hand", &canvasObject.GetTransform());
            circle = &w.CreateObject("Circle", &canvasObject.GetTransform());
            panel = &w.CreateObject("Panel", &canvasObject.GetTransform());
            releasePanel = &w.CreateObject("ReleasePanel", &canvasObject.GetTransform());
            for (Object* o : {hand, circle, panel, releasePanel}) o->SetActive(false);
            PromptFields fields{hand, circle, panel, releasePanel};
            tutorial->Reflect(fields);  // the prompt objects are scene values
        };
        rig = BuildLevel(world, o);
        world.Tick(Dt);
        rig.level->StartTheGame();
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Tick(Dt);
    }
    double PlayerPercent() const { return rig.player.follower->Percent(); }
    // Walks (in game time) until the player is at a track percent.
    void WalkTo(double percent) {
        for (int i = 0; i < 20000 && PlayerPercent() < percent; ++i) Tick();
    }

    GameSession session{1};
    World world;
    LevelRig rig;
    TutorialManager* tutorial = nullptr;
    Platform::Canvas* canvas = nullptr;
    Object *hand = nullptr, *circle = nullptr, *panel = nullptr, *releasePanel = nullptr;
};

TEST_F(TutorialTest, InputStaysOffUntilTheFirstHoldPrompt) {
    EXPECT_TRUE(PlayerManager::Instance->tutorial);
    Tick();
    EXPECT_EQ(rig.level->inputState, Input::Passive);  // the start tap switched it on; the lesson off
    rig.Press();
    Tick();
    EXPECT_FALSE(PlayerManager::Instance->stretch);
    rig.Release();
    WalkTo(0.4 - 0.25);
    Tick();
    EXPECT_EQ(tutorial->tutState, tutorialState::Active);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(hand->ActiveSelf());
    EXPECT_TRUE(canvas->GetObject().ActiveSelf());
    EXPECT_FLOAT_EQ(rig.player.follower->followSpeed, 0.1f);
    EXPECT_EQ(rig.level->inputState, Input::Active);
}

TEST_F(TutorialTest, EarlyReleaseFreezesTheGameWhileThePromptPulsesInRealTime) {
    WalkTo(0.4 - 0.25);
    Tick();
    rig.Press();
    Tick();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_TRUE(PlayerManager::Instance->stretch);
    rig.Release();
    Tick();
    EXPECT_EQ(world.Time().timeScale, 0.0f);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(tutorial->tutState, tutorialState::Active);
    EXPECT_TRUE(PlayerManager::Instance->stretch);  // the lift in the tutorial does not end the stretch
    const double frozenAt = PlayerPercent();
    // Frozen: the character stays, the prompt keeps pulsing (the hand shrinks in real time).
    std::vector<float> handScale;
    for (int i = 0; i < 100; ++i) {
        Tick();
        handScale.push_back(hand->GetTransform().LocalScale().x);
    }
    EXPECT_EQ(PlayerPercent(), frozenAt);
    EXPECT_NE(handScale.front(), handScale.back());
    EXPECT_NEAR(*std::min_element(handScale.begin(), handScale.end()), 0.1f, 1e-4f);
    rig.Press();
    Tick();
    EXPECT_EQ(world.Time().timeScale, 1.0f);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(TutorialTest, TwoLessonsThrowThePunchAndThenKeepTheInputOff) {
    for (int lesson = 0; lesson < 2; ++lesson) {
        const double mark = tutorial->enemy[lesson]->Percent();
        WalkTo(mark - 0.25);
        Tick();
        rig.Press();
        Tick();
        WalkTo(mark - static_cast<double>(0.1f));
        Tick();
        EXPECT_TRUE(releasePanel->ActiveSelf()) << lesson;
        rig.Release();
        Tick();
        EXPECT_EQ(tutorial->count, lesson + 1);
        EXPECT_FALSE(releasePanel->ActiveSelf());
        EXPECT_FALSE(PlayerManager::Instance->stretch);
        EXPECT_TRUE(PlayerManager::Instance->unstretch);
        EXPECT_FLOAT_EQ(PlayerManager::Instance->speedLevel, 5.0f);
        EXPECT_FLOAT_EQ(PlayerManager::Instance->boostLevel, 0.04f);
        EXPECT_FLOAT_EQ(rig.player.follower->followSpeed, 6.5f);
        EXPECT_FLOAT_EQ(rig.gameCam->noise.amplitudeGain, 0.0f);
        // Let the punch come home.
        for (int i = 0; i < 500 && PlayerManager::Instance->unstretch; ++i) Tick();
    }
    // After the second lesson no press starts a stretch.
    Tick();
    EXPECT_EQ(tutorial->tutState, tutorialState::Passive);
    EXPECT_EQ(rig.level->inputState, Input::Passive);
    rig.Press();
    Tick(3);
    EXPECT_FALSE(PlayerManager::Instance->stretch);
}

TEST(WaitForSecondsRT, CountsRealTimeAndIsReArmedInPlace) {
    World world;
    world.SetTimeScale(0.0f);
    WaitForSecondsRT wait(1.0f);
    world.Tick(0.1f);
    EXPECT_TRUE(wait.KeepWaiting());
    EXPECT_FLOAT_EQ(wait.m_Time, 0.9f);
    EXPECT_EQ(&wait.NewTime(0.15f), &wait);
    EXPECT_TRUE(wait.KeepWaiting());
    EXPECT_FALSE(wait.KeepWaiting());
}

}  // namespace
}  // namespace Punchrun::Testing
