/*
 * Each late frame works out the arm percent where a punch thrown now would stop, and sets the mark
 * there with a small pulse. The result is cleared first and set only during a held stretch, so
 * LandingPercent goes negative again by itself. The size is always computed from the scale stored
 * in FirstFrame, so the pulses never add up.
 */
#include "gameplay/ReachMarker.h"

#include <algorithm>
#include <cmath>

#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplinePath.h"

namespace Punchrun {

using State = LevelManager::LevelState;

void ReachMarker::FirstFrame() {
    if (mark) _baseScale = mark->GetTransform().LocalScale();
}

void ReachMarker::LateFrameStep() {
    _landing = -1.0;
    PlayerManager* player = PlayerManager::Instance.TryGet();
    LevelManager* level = LevelManager::Instance.TryGet();
    const bool holding = player && level && player->stretch && !player->tutorial &&
                         (level->levelState == State::Playing || level->levelState == State::Hitting);
    if (!holding) {
        if (mark && mark->ActiveSelf()) mark->SetActive(false);
        _clock = 0.0f;
        return;
    }
    const bool final = level->levelState == State::Hitting;
    const PlayerManager::PunchNumbers punch = final ? player->FinalPunch() : player->PlayingPunch();
    // The fists fly until their tip passes the reach; past the path's end there is nothing more.
    _landing = std::clamp(static_cast<double>(punch.stretchLevel), 0.0, 1.0);
    // Checked only after the landing is stored, so LandingPercent works without a mark.
    if (!mark) return;
    // Between the two fists' landing points: the right arm's reach decides both.
    glm::vec3 at = player->rightArm->path->EvaluatePosition(_landing);
    if (player->leftArm->path) at = (at + player->leftArm->path->EvaluatePosition(_landing)) * 0.5f;
    at.y += lift;
    if (!mark->ActiveSelf()) mark->SetActive(true);
    mark->GetTransform().SetPosition(at);
    _clock += Time().deltaTime;
    // With pulse 0.1 and pulseRate 3, the factor swings between 0.9 and 1.1 three times a second.
    const float breath = 1.0f + pulse * std::sin(_clock * pulseRate * 6.2831853f);
    mark->GetTransform().SetLocalScale(_baseScale * breath);
}

}  // namespace Punchrun
