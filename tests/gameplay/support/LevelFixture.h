#pragma once
// A small level made in code around the player rig: a straight track of known length, the
// level flow controller with its canvases and templates, the cameras, the player's contact
// objects, and along the track a coin, an enemy, a money bag, a glass box, the finish line,
// the last-stretch mark and three final enemies past it.
//
// Everything is made in one creation batch, so every Created sees the whole level, as in a
// loaded scene. The save and the level record are the caller's (see GameSession).
#include <functional>
#include <memory>
#include <vector>

#include "gameplay/CameraManager.h"
#include "gameplay/CoinInTheGlass.h"
#include "gameplay/CollisionDetection.h"
#include "gameplay/EnemyManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MoneybagHandler.h"
#include "platform/anim/Animator.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Contact.h"
#include "platform/input/InputSystem.h"
#include "platform/input/PointerSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/gameplay/support/PlayerRigFixture.h"
#include "tests/support/TestSupport.h"

namespace Punchrun::Testing {

struct LevelOptions {
    float trackLength = 100.0f;
    double startPercent = 0.0;
    double finishPercent = 0.8;
    double lastStretchPercent = 0.9;
    int32_t multiply = 1;
    double enemyPercent = 0.3;
    double moneybagPercent = 0.4;
    double glassBoxPercent = 0.5;
    double coinPercent = 0.2;
    std::vector<double> finalEnemyPercents{0.92, 0.93, 0.94};
    bool glassBoxThrough = false;
    glm::vec3 coinIconScreen{1000.0f, 1800.0f, 0.0f};
    // More of the scene, made inside the level's creation batch (after the player rig).
    std::function<void(Platform::World&, struct LevelRig&)> extra;
};

struct EnemyRig {
    Platform::Object* root = nullptr;
    EnemyManager* enemy = nullptr;
    Platform::BoxCollider* box = nullptr;
    Platform::Rigidbody* rootBody = nullptr;
    Platform::Rigidbody* limbBody = nullptr;
    Platform::BoxCollider* limbCollider = nullptr;
    Platform::SkinnedMeshRenderer* skin = nullptr;
    Platform::Animator* animator = nullptr;  // on the root, playing an idle that sways the limb
    Platform::Object* left = nullptr;
    Platform::Object* right = nullptr;
};

struct MoneybagRig {
    Platform::Object* root = nullptr;
    MoneybagHandler* bag = nullptr;
    Platform::BoxCollider* box = nullptr;
    Platform::Object* container = nullptr;
    Platform::Rigidbody* containerBody = nullptr;
    Platform::Object* coinBag = nullptr;
    Platform::Rigidbody* coinBagBody = nullptr;
    Platform::Rigidbody* pieceBody = nullptr;
};

struct GlassBoxRig {
    Platform::Object* root = nullptr;
    CoinInTheGlass* glass = nullptr;
    Platform::BoxCollider* outer = nullptr;
    Platform::BoxCollider* inner = nullptr;
    std::vector<Platform::Object*> panes;
};

struct LevelRig {
    PlayerRig player;
    LevelManager* level = nullptr;
    CameraManager* cameras = nullptr;
    Platform::VirtualCamera* gameCam = nullptr;
    Platform::VirtualCamera* hitCam = nullptr;
    Platform::VirtualCamera* punchFollowCam = nullptr;
    Platform::Camera* mainCam = nullptr;
    Platform::Object* scoreCanvas = nullptr;
    Platform::Text* scoreLabel = nullptr;
    Platform::Image* coinIcon = nullptr;
    Platform::Object* holdCanvas = nullptr;
    Platform::Object* winCanvas = nullptr;
    Platform::Object* progressCanvas = nullptr;
    Platform::Image* levelProgress = nullptr;
    Platform::Text* levelText = nullptr;
    Platform::Object* coinTemplate = nullptr;
    Platform::Object* labelTemplate = nullptr;
    std::shared_ptr<Platform::Material> deathMat;
    Platform::SplinePositioner* finishLine = nullptr;
    Platform::SplinePositioner* lastStretch = nullptr;
    CollisionDetection* body = nullptr;
    CollisionDetection* rightFist = nullptr;
    Platform::Object* coin = nullptr;
    EnemyRig enemy;
    MoneybagRig moneybag;
    GlassBoxRig glassBox;
    std::vector<EnemyRig> finalEnemies;

    // Scripted finger: presses and releases take effect in the next tick.
    Platform::InputSystem* input = nullptr;
    std::shared_ptr<Platform::PointerTimeline> pointer;
    void Press();
    void Release();

    // A contact as the physics step reports it: the touched object at its place, one point.
    static Platform::Contact ContactWith(Platform::Object& other);
    // The live flying coins under the score canvas (copies of the coin template).
    std::vector<Platform::Object*> FlyingCoins() const;
    // World position of a track percent.
    glm::vec3 TrackPoint(double percent) const;
};

LevelRig BuildLevel(Platform::World& world, const LevelOptions& options = {});

// For LevelOptions::extra: the player's body and right fist get kinematic bodies and colliders,
// as in a scene, so the physics step reports their touches.
void GivePlayerBodies(Platform::World& world, LevelRig& rig);

// A fresh save in a temporary data directory and the level record loaded with a saved level
// counter, as the load sequence leaves them before a level scene comes alive. Vibrations go to
// a device that plays nothing (record them with a Platform::HapticRecorder); the "Vibration"
// key is absent, so vibration is on.
class GameSession {
public:
    explicit GameSession(int32_t savedLevel = 1);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

private:
    TestSupport::TempDir _data;
};

}  // namespace Punchrun::Testing
