/*
 * Runs the lessons as routines that hand over to each other through count and tutState.
 * HoldToStertch polls until the player nears the mark enemy[count], then shows the prompt and sets
 * Active. FrameStep answers a press in that state by starting ReleaseToPunch, which either throws
 * the punch and moves on to the next mark, or freezes the game and sets Active again for another
 * press. TutorialClick animates the prompt alongside. The enemy list needs at least two entries,
 * as at() throws beyond its end.
 */
#include "tutorial/TutorialManager.h"

#include "gameplay/CameraManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplineProjector.h"
#include "platform/tween/ScaleTween.h"
#include "platform/ui/Canvas.h"
#include "tutorial/WaitForSecondsRT.h"

namespace Punchrun {

namespace {

// How near the mark (in track percent) each prompt appears.
constexpr double HoldPromptDistance = 0.25;
// The float 0.1 widened to double is about 0.1000000015, slightly more than the double literal
// 0.1.
constexpr double ReleasePromptDistance = static_cast<double>(0.1f);
// The character creeps while a prompt waits for the finger.
constexpr float CreepSpeed = 0.1f;
constexpr float WalkSpeed = 6.5f;
// The punch the tutorial throws for the player.
constexpr float TutorialBoost = 0.04f;
constexpr float TutorialSpeed = 5.0f;
constexpr float ReachPerBoost = 350.0f;
// The hold prompt's pulse.
constexpr float PulseScale = 0.1f;
constexpr float PulseSeconds = 0.8f;

double PlayerPercent() {
    return PlayerManager::Instance->playerSplineFollower->Percent();
}

}  // namespace

void TutorialManager::Created() {
    Instance = this;
    PlayerManager::Instance->tutorial = true;
}

void TutorialManager::FirstFrame() {
    StartRoutine(HoldToStertch());
}

void TutorialManager::FrameStep() {
    LevelManager& level = *LevelManager::Instance;
    if (level.levelState == LevelManager::LevelState::Finished) return;
    if (count >= 2) {
        // Both lessons learnt: no further stretch in this level.
        tutState = tutorialState::Passive;
        // Written again every frame, so an Active set elsewhere does not last past the next step.
        level.inputState = LevelManager::InputState::Passive;
    } else if (tutState == tutorialState::Active && Platform::Input::GetMouseButtonDown(0)) {
        // Lifts the freeze that an early release leaves behind; on a lesson's first press there is
        // none to lift.
        GetWorld().SetTimeScale(1.0f);
        ShowHoldPrompt(false);
        StartRoutine(ReleaseToPunch());
    }
}

void TutorialManager::ShowHoldPrompt(bool show) {
    panel->SetActive(show);
    hand->SetActive(show);
    circle->SetActive(show);
}

Platform::Routine TutorialManager::HoldToStertch() {
    for (;;) {
        tutState = tutorialState::Passive;
        LevelManager::Instance->inputState = LevelManager::InputState::Passive;
        // With a mark at 40 the hold prompt comes at 39.75 and the release prompt at about 39.9.
        // Until then each pass sets both states back to Passive, so FrameStep ignores early
        // presses.
        if (PlayerPercent() < enemy.at(count)->Percent() - HoldPromptDistance) {
            co_await Platform::NextFrame{};
            continue;
        }
        tutState = tutorialState::Active;
        ShowHoldPrompt(true);
        PlayerManager::Instance->playerSplineFollower->followSpeed = CreepSpeed;
        LevelManager::Instance->inputState = LevelManager::InputState::Active;
        tutorialCanvas->GetObject().SetActive(true);
        StartRoutine(TutorialClick());
        co_return;
    }
}

Platform::Routine TutorialManager::ReleaseToPunch() {
    for (;;) {
        const double mark = enemy.at(count)->Percent();
        if (PlayerPercent() >= mark - ReleasePromptDistance) {
            PlayerManager& player = *PlayerManager::Instance;
            player.playerSplineFollower->followSpeed = CreepSpeed;
            releasePanel->SetActive(true);
            // Keeps FrameStep from taking another press as the start of a second ReleaseToPunch;
            // the lift is read straight from Input below.
            tutState = tutorialState::Passive;
            if (Platform::Input::GetMouseButtonUp(0)) {
                // Must come before HoldToStertch starts, so that it looks at the next mark. After
                // the second lesson count is 2 and no routine starts, since enemy.at(2) may not
                // exist.
                count += 1;
                if (count <= 1) StartRoutine(HoldToStertch());
                releasePanel->SetActive(false);
                // The punch is thrown here, before the player's late step sees the lift.
                player.stretch = false;
                player.unstretch = true;
                Platform::Audio::Play(Platform::Sfx::Punch);
                // Fixed values, so the punch is the same however long the finger was held.
                player.boostLevel = TutorialBoost;
                player.speedLevel = TutorialSpeed;
                const LevelManager& level = *LevelManager::Instance;
                const float p = static_cast<float>(player.rightSP->Percent());
                // The reach is added as a length, not a percent: 0.04 * 350 is 14, so a punch from
                // length 30 aims at the percent that lies at length 44.
                player.stretchLevel =
                    level.WayLengthToPercent(level.PercentToWayLength(p) + player.boostLevel * ReachPerBoost);
                player.playerSplineFollower->followSpeed = WalkSpeed;
                player.leftArm->SizeKey(0).size = 1.0f;
                player.rightArm->SizeKey(0).size = 1.0f;
                player.rightArm->SizeKey(1).size = -0.5f;
                player.leftArm->SizeKey(1).size = -0.5f;
                CameraManager::Instance->SetCameraShake(0.0f);
                co_return;
            }
        } else if (Platform::Input::GetMouseButtonUp(0)) {
            // Let go too early: freeze and ask for the hold again.
            ShowHoldPrompt(true);
            // Lets the next press through FrameStep, which unfreezes time and starts this routine
            // afresh; count is unchanged, so the same lesson repeats.
            tutState = tutorialState::Active;
            GetWorld().SetTimeScale(0.0f);
            co_return;
        }
        co_await Platform::NextFrame{};
    }
}

Platform::Routine TutorialManager::TutorialClick() {
    // Real time throughout, so the prompt keeps pulsing while the game is frozen.
    WaitForSecondsRT wait(1.0f);
    Platform::ScaleTween::To(hand->GetTransform(), PulseScale, PulseSeconds).SetRealTime();
    co_await wait.NewTime(1.5f).Await();
    for (;;) {
        Platform::ScaleTween::To(circle->GetTransform(), PulseScale, PulseSeconds).SetRealTime();
        co_await wait.NewTime(1.5f).Await();
        // Doubles the hand and shrinks the circle to nothing at once, holds that for 0.1 seconds,
        // then tweens the hand and, on the next pass, the circle.
        hand->GetTransform().SetLocalScale(hand->GetTransform().LocalScale() * 2.0f);
        circle->GetTransform().SetLocalScale(circle->GetTransform().LocalScale() * 0.0f);
        co_await wait.NewTime(0.1f).Await();
        Platform::ScaleTween::To(hand->GetTransform(), PulseScale, PulseSeconds).SetRealTime();
        co_await wait.NewTime(1.5f).Await();
    }
}

}  // namespace Punchrun
