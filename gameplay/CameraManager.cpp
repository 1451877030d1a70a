/*
 * Moves a camera's follow offset between its rest and stretched positions, and raises the win
 * camera's priority once the level is finished. SetCamOffset chooses the camera by level state and
 * Blend moves it, with one timer, differ, shared by both cameras.
 */
#include "gameplay/CameraManager.h"

#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/core/MathUtil.h"

namespace Punchrun {

void CameraManager::Created() {
    Instance = this;
}

void CameraManager::FrameStep() {
    if (!winCam || winCam->priority == winCamPriority) return;
    if (LevelManager::Instance->levelState == LevelManager::LevelState::Finished) winCam->priority = winCamPriority;
}

void CameraManager::SetCamOffset() {
    if (LevelManager::Instance->levelState == LevelManager::LevelState::Playing)
        Blend(*_gameCam, stretchingOffset, GameCamRestY, GameCamRestZ);
    if (LevelManager::Instance->levelState == LevelManager::LevelState::Hitting)
        Blend(*hitCam, finalstrechingOffset, HitCamRestY, HitCamRestZ);
}

void CameraManager::Blend(Platform::VirtualCamera& camera, const glm::vec3& target, float restY,
                          float restZ) {
    const float x = camera.followOffset.x;
    const float dt = Time().deltaTime;
    float t;
    if (PlayerManager::Instance->stretch) {
        // While the stretch is off, differ keeps falling below zero; without this reset the next
        // stretch would first have to climb back.
        if (differ < 0.0f) differ = 0.0f;
        differ += dt;
        // A divisor in seconds, so a larger value makes the move slower.
        t = differ / camAwaySpeedDECREASES;
    } else {
        // After the lift the offset holds at full stretch for camOffsetBackSpeed seconds at most.
        if (differ > 1.0f) differ = 1.0f;
        differ -= dt;
        t = differ / camOffsetBackSpeed;
    }
    t = Platform::Math::Clamp01(t);
    camera.followOffset = {x, (target.y - restY) * t + restY, (target.z - restZ) * t + restZ};
}

// Shakes only _gameCam: 0.5 gives an amplitude gain of 10.
void CameraManager::SetCameraShake(float value) {
    _gameCam->noise.amplitudeGain = value * 20.0f;
}

}  // namespace Punchrun
