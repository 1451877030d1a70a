#pragma once
// A player rig made in code: a straight track along +Z, the character on it with its follower,
// two straight arm paths beside the track (as long as the track, so a percent means the same
// distance on all three), a projector at each side of the character, the two arm meshes with two
// channels, one offset key, two colour keys and four size keys, a renderer with its own material
// and an end follower each, the hands, the spine, an animator with states 0, 1 and 2 on a model
// below the character, and the PlayerManager on the character.
//
// Everything is made in one creation batch (nested inside the caller's, if any), so the
// PlayerManager's Created sees the complete rig.
#include <glm/vec4.hpp>
#include <memory>

#include "gameplay/CameraManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/anim/Animator.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/input/PointerSource.h"
#include "platform/render/Material.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"
#include "platform/spline/SplinePositioner.h"
#include "platform/spline/SplineProjector.h"

namespace Punchrun::Testing {

struct PlayerRigOptions {
    float trackLength = 100.0f;  // world units along +Z
    double startPercent = 0.0;   // the character's place on the track
    float followSpeed = 5.0f;    // the scene's walking speed before the first press
    float sideHeight = 1.2f;     // world height of the two projectors
    glm::vec4 baseColor{0.2f, 0.4f, 0.6f, 1.0f};
    glm::vec4 colorToChange{1.0f, 0.0f, 0.0f, 1.0f};
    bool withPlayer = true;  // false: the rig without its PlayerManager
};

struct PlayerRig {
    Platform::SplinePath* track = nullptr;
    Platform::Object* character = nullptr;
    Platform::SplineFollower* follower = nullptr;
    Platform::SplinePath* rightPath = nullptr;
    Platform::SplinePath* leftPath = nullptr;
    Platform::SplineProjector* rightSP = nullptr;
    Platform::SplineProjector* leftSP = nullptr;
    Platform::PathMesh* rightArm = nullptr;
    Platform::PathMesh* leftArm = nullptr;
    Platform::SplineFollower* rightEnd = nullptr;
    Platform::SplineFollower* leftEnd = nullptr;
    Platform::Object* rightHand = nullptr;
    Platform::Object* leftHand = nullptr;
    Platform::Object* spine = nullptr;
    Platform::Animator* animator = nullptr;
    // The materials the scene gave the arms (the player paints copies of its own).
    std::shared_ptr<Platform::Material> rightMaterial;
    std::shared_ptr<Platform::Material> leftMaterial;
    PlayerManager* player = nullptr;

    // One side of the rig, for tests that check both arms alike.
    enum Side { Right, Left };
    Platform::PathMesh* Arm(Side s) const { return s == Right ? rightArm : leftArm; }
    Platform::SplineProjector* Projector(Side s) const { return s == Right ? rightSP : leftSP; }
    Platform::SplineFollower* End(Side s) const { return s == Right ? rightEnd : leftEnd; }
    // The material the arm's renderer draws with now.
    Platform::Material* MaterialOf(Side s) const;

    // The arm's material colour ("_Color").
    static glm::vec4 Color(const Platform::Material& material);
};

PlayerRig BuildPlayerRig(Platform::World& world, const PlayerRigOptions& options = {});

// A straight path of two points from `from` to `to`, on a new object.
Platform::SplinePath& MakeStraightPath(Platform::World& world, const char* name, glm::vec3 from,
                                       glm::vec3 to);

// The least of a level that the player's late step needs around the rig: the level controller
// with its track, finish line, last-stretch mark and the two canvases the player switches, the
// camera component with its three virtual cameras, and a scripted finger. Not a whole level: no
// score, coins or UI.
struct PlayerLevelOptions {
    PlayerRigOptions rig;
    double finishPercent = 0.8;
    double lastStretchPercent = 0.85;
    float dt = 0.02f;
};

class PlayerLevel {
public:
    explicit PlayerLevel(Platform::World& world, const PlayerLevelOptions& options = {});

    // The next tick sees the finger go down / come up.
    void Press();
    void Release();
    void Tick(int frames = 1);
    // As the start tap does, without the level record: the level plays and the character walks.
    void StartPlaying();
    // Holds the character where it stands (the arms' percents stay put from frame to frame).
    void Freeze();

    Platform::LogCapture log;  // every line of the level's life; keeps the console quiet
    Platform::World& world;
    float dt;
    PlayerRig rig;
    PlayerManager* player = nullptr;
    LevelManager* level = nullptr;
    CameraManager* cameras = nullptr;
    Platform::VirtualCamera* gameCam = nullptr;
    Platform::VirtualCamera* hitCam = nullptr;
    Platform::VirtualCamera* punchFollowCam = nullptr;
    Platform::SplinePositioner* finishLine = nullptr;
    Platform::SplinePositioner* lastStretch = nullptr;
    Platform::Object* holdCanvas = nullptr;
    Platform::Object* progressCanvas = nullptr;
    Platform::InputSystem* input = nullptr;
    std::shared_ptr<Platform::PointerTimeline> pointer;
};

}  // namespace Punchrun::Testing
