#pragma once
// The level's cameras: the run camera, the final-phase camera, the final-punch camera and the
// rendering camera. While the finger holds, the live follow camera backs away to a stretch
// offset and comes back after the lift; the run camera shakes on request.
//
// The win camera (optional) takes over once the level is won: it stands in front of the hero and
// frames them above the win screen's control, whatever the screen's shape.
#include <glm/vec3.hpp>

#include "platform/camera/VirtualCamera.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"

namespace Punchrun {

class CameraManager : public Platform::Component {
public:
    // Resting follow offsets (y, z) the blends start from.
    static constexpr float GameCamRestY = 7.45f;
    static constexpr float GameCamRestZ = -10.28918f;
    static constexpr float HitCamRestY = 5.85f;
    static constexpr float HitCamRestZ = -7.049008f;

    static inline Platform::Ref<CameraManager> Instance;

    Platform::Ref<Platform::VirtualCamera> _gameCam;
    Platform::Ref<Platform::VirtualCamera> hitCam;
    Platform::Ref<Platform::VirtualCamera> punchFollowCam;
    Platform::Ref<Platform::Camera> mainCam;
    float differ = -0.0f;
    glm::vec3 stretchingOffset{0.0f};
    glm::vec3 finalstrechingOffset{0.0f};
    float camOffsetBackSpeed = 0.0f;
    float camAwaySpeedDECREASES = 0.0f;
    Platform::Ref<Platform::VirtualCamera> winCam;  // scene, may be empty
    int winCamPriority = 60;                        // scene: above every other camera's

    void Created() override;
    // Hands the view to the win camera when the level is won.
    void FrameStep() override;

    // Once per frame in Playing and in Hitting, from the player's late step.
    void SetCamOffset();
    void SetCameraShake(float value);

    template <class V>
    void Reflect(V& v) {
        v("_gameCam", _gameCam);
        v("hitCam", hitCam);
        v("punchFollowCam", punchFollowCam);
        v("mainCam", mainCam);
        v("stretchingOffset", stretchingOffset);
        v("finalstrechingOffset", finalstrechingOffset);
        v("camOffsetBackSpeed", camOffsetBackSpeed);
        v("camAwaySpeedDECREASES", camAwaySpeedDECREASES);
        v("winCam", winCam);
        v("winCamPriority", winCamPriority);
    }

private:
    void Blend(Platform::VirtualCamera& camera, const glm::vec3& target, float restY, float restZ);
};

}  // namespace Punchrun
