/*
 * Builds the player's side of a level, and a small level around it for tests that need no score or
 * win screen. BuildPlayerRig lays three parallel straight paths, puts a character on the middle
 * one and an arm with a fist on each outer one, and wires them into a PlayerManager. It works
 * alone or inside a batch the caller has opened. PlayerLevel adds input, markers, cameras and a
 * LevelManager; a test then calls StartPlaying and alternates Press, Release and Tick.
 */
#include "tests/gameplay/support/PlayerRigFixture.h"

#include <stdexcept>
#include <string>

#include "platform/anim/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/spline/SplinePositioner.h"
#include "tests/support/TestSupport.h"

namespace Punchrun::Testing {

using namespace Platform;

namespace {

// Each call makes a new Material over one shared shader, so the colour of one arm can change
// without touching the other. If the shader fails to load, the throw ends the set-up at once.
std::shared_ptr<Material> ArmMaterial(const char* name, const glm::vec4& color) {
    std::string error;
    // The arms are drawn with the shipped vertex-colour shader, which has the _Color property.
    static auto shader =
        Shader::LoadFile(TestSupport::SourceRoot() + "/content/shaders/vertexcolor.glsl", error);
    if (!shader) throw std::runtime_error("arm shader: " + error);
    auto material = std::make_shared<Material>(shader);
    material->name = name;
    material->SetColor("_Color", color);
    return material;
}

// An arm as the game expects it: channel 0 the tube, channel 1 the short piece; one offset key,
// two colour keys, four size keys; a renderer; a fist riding on the arm path.
PathMesh& MakeArm(World& world, const char* name, SplinePath& path, const std::shared_ptr<Material>& material,
                  SplineFollower*& end) {
    Object& arm = world.CreateObject(name);
    arm.SetTag("PlayerArm");
    PathMesh& mesh = arm.AddComponent<PathMesh>();
    mesh.path = &path;
    mesh.channels.resize(2);
    mesh.channels[0].rings = 8;
    mesh.channels[1].rings = 4;
    mesh.offsetKeys.resize(1);
    mesh.colorKeys.resize(2);
    // Only the second key is set to white; the first keeps its default colour.
    mesh.colorKeys[1].color = {1.0f, 1.0f, 1.0f, 1.0f};
    mesh.colorKeys[1].centerStart = 0.5;  // Created must reset it
    mesh.sizeKeys.resize(4);
    mesh.SetClipRange(0.2, 0.6);  // Created must hide the arm
    arm.AddComponent<MeshRenderer>().material = material;

    Object& fist = world.CreateObject(std::string(name) + "Fist", &arm.GetTransform());
    // The fist's follower is handed back through the reference parameter. With follow off it does
    // not advance by itself and moves only when its percent is set.
    end = &fist.AddComponent<SplineFollower>();
    end->path = &path;
    end->follow = false;
    return mesh;
}

}  // namespace

// Asks the renderer for the material it wears now, not the one stored in the rig at build time, so
// a replaced material shows up. The pointer does not own the material and is valid only while
// something else holds it.
Material* PlayerRig::MaterialOf(Side s) const {
    return Arm(s)->GetObject().GetComponent<Renderer>()->material.get();
}

glm::vec4 PlayerRig::Color(const Material& material) {
    return material.GetColor(Shader::PropertyToID("_Color"));
}

// Two points give a straight line, so the path's length is simply the distance between them.
SplinePath& MakeStraightPath(World& world, const char* name, glm::vec3 from, glm::vec3 to) {
    SplinePath& path = world.CreateObject(name).AddComponent<SplinePath>();
    path.SetPoints({SplinePoint{from}, SplinePoint{to}});
    return path;
}

// The arm paths lie half a unit to each side of the track at height 1 and have its length, so
// equal percents on the three paths share the same z. A PlayerManager is added only on request.
PlayerRig BuildPlayerRig(World& world, const PlayerRigOptions& o) {
    PlayerRig rig;
    world.BeginCreationBatch();
    const float l = o.trackLength;
    rig.track = &MakeStraightPath(world, "Track", {0, 0, 0}, {0, 0, l});
    rig.rightPath = &MakeStraightPath(world, "RightArmPath", {0.5f, 1, 0}, {0.5f, 1, l});
    rig.leftPath = &MakeStraightPath(world, "LeftArmPath", {-0.5f, 1, 0}, {-0.5f, 1, l});

    rig.character = &world.CreateObject("Player");
    rig.character->SetTag("Player");
    Transform& body = rig.character->GetTransform();
    rig.follower = &rig.character->AddComponent<SplineFollower>();
    rig.follower->path = rig.track;
    rig.follower->followSpeed = o.followSpeed;
    rig.follower->SetPercent(o.startPercent);

    // The sides are children of the character and travel with it. Each is projected on its own arm
    // path, which turns the character's place into an arm percent: on a 100-unit track, standing
    // at z = 30 gives 0.3.
    Object& rightSide = world.CreateObject("RightSide", &body);
    rightSide.GetTransform().SetLocalPosition({0.5f, o.sideHeight, 0});
    rig.rightSP = &rightSide.AddComponent<SplineProjector>();
    rig.rightSP->path = rig.rightPath;
    Object& leftSide = world.CreateObject("LeftSide", &body);
    leftSide.GetTransform().SetLocalPosition({-0.5f, o.sideHeight, 0});
    rig.leftSP = &leftSide.AddComponent<SplineProjector>();
    rig.leftSP->path = rig.leftPath;

    // The hands and the spine are bare objects without a mesh; the player needs them only as
    // things to point at.
    rig.rightHand = &world.CreateObject("RightHand", &body);
    rig.leftHand = &world.CreateObject("LeftHand", &body);
    rig.spine = &world.CreateObject("Spine", &body);
    rig.spine->GetTransform().SetLocalPosition({0, 1, 0});
    // The animator sits on the model below the character, as imported characters have it.
    Object& model = world.CreateObject("Model", &body);
    rig.animator = &model.AddComponent<Animator>();
    // With no cross-fade a state change takes effect at once, so a test need not tick through a
    // blend.
    rig.animator->crossFadeDuration = 0.0f;
    rig.animator->states = {AnimatorState{0}, AnimatorState{1}, AnimatorState{2}};

    // One material per arm, never shared, so that a test can read the two colours separately.
    rig.rightMaterial = ArmMaterial("RightArm", o.baseColor);
    rig.leftMaterial = ArmMaterial("LeftArm", o.baseColor);
    rig.rightArm = &MakeArm(world, "RightArm", *rig.rightPath, rig.rightMaterial, rig.rightEnd);
    rig.leftArm = &MakeArm(world, "LeftArm", *rig.leftPath, rig.leftMaterial, rig.leftEnd);

    // Without this the rig has no player. PlayerLevel::StartPlaying calls through that pointer, so
    // a PlayerLevel needs withPlayer on.
    if (o.withPlayer) {
        PlayerManager& p = rig.character->AddComponent<PlayerManager>();
        p.rightSP = rig.rightSP;
        p.leftSP = rig.leftSP;
        p.rightArm = rig.rightArm;
        p.leftArm = rig.leftArm;
        p.leftMesh = rig.leftHand;
        p.rightMesh = rig.rightHand;
        p.spineGameObject = rig.spine;
        p.colorToChange = o.colorToChange;
        rig.player = &p;
    }
    // The player's fields are all filled by now, so its Created finds the arms and projectors.
    // Inside a caller's batch, creation waits for the outer end.
    world.EndCreationBatch();
    // Projectors see the character where it stands before the first frame.
    rig.rightSP->Project();
    rig.leftSP->Project();
    return rig;
}

PlayerLevel::PlayerLevel(World& w, const PlayerLevelOptions& o) : world(w), dt(o.dt) {
    input = &world.AddSystem<InputSystem>(Slots::Input);
    pointer = std::make_shared<PointerTimeline>();
    // The finger starts lifted, so the first Press is a real change of state.
    pointer->Release(0, {270, 480});
    input->SetPointerSource(pointer);

    // Held open around BuildPlayerRig's own batch, so that the player, the cameras and the level
    // are created together.
    world.BeginCreationBatch();
    rig = BuildPlayerRig(world, o.rig);
    player = rig.player;

    auto marker = [&](const char* name, double percent) {
        SplinePositioner& p = world.CreateObject(name).AddComponent<SplinePositioner>();
        p.path = rig.track;
        p.SetPercent(percent);
        return &p;
    };
    finishLine = marker("FinishLine", o.finishPercent);
    lastStretch = marker("LastStretch", o.lastStretchPercent);
    // A plain object without a Canvas component is enough here, as only its active state matters
    // to these tests.
    holdCanvas = &world.CreateObject("HoldCanvas");
    holdCanvas->SetActive(false);
    progressCanvas = &world.CreateObject("ProgressCanvas");

    auto camera = [&](const char* name, int priority) {
        VirtualCamera& c = world.CreateObject(name).AddComponent<VirtualCamera>();
        c.priority = priority;
        c.follow = &rig.character->GetTransform();
        return &c;
    };
    // The game camera is live during play: above the other two, below the finish's 11.
    gameCam = camera("GameCam", 10);
    hitCam = camera("HitCam", 5);
    punchFollowCam = camera("PunchFollowCam", 4);
    cameras = &world.CreateObject("Cameras").AddComponent<CameraManager>();
    cameras->_gameCam = gameCam;
    cameras->hitCam = hitCam;
    cameras->punchFollowCam = punchFollowCam;
    cameras->stretchingOffset = {0.0f, 9.0f, -14.0f};
    cameras->finalstrechingOffset = {0.0f, 7.0f, -9.0f};
    cameras->camOffsetBackSpeed = 0.5f;
    cameras->camAwaySpeedDECREASES = 2.0f;

    // The score and win canvases, the templates and the death material stay unset. A test that
    // plays through to the win screen needs BuildLevel, which wires them.
    level = &world.CreateObject("Level").AddComponent<LevelManager>();
    level->splineWay = rig.track;
    level->finishLine = finishLine;
    level->lastStretch = lastStretch;
    level->holdCanvas = holdCanvas;
    level->progressCanvas = progressCanvas;
    level->multiply = 1;
    world.EndCreationBatch();
    // What the level measures at creation; set here as well so that these tests do not depend
    // on the parts of the level's creation that need its UI.
    level->wayLength = static_cast<float>(rig.track->Length());
}

// Stamped with the current frame index. Release uses the same screen point, so the finger never
// appears to drag.
void PlayerLevel::Press() {
    pointer->Press(input->FrameIndex(), {270, 480});
}
void PlayerLevel::Release() {
    pointer->Release(input->FrameIndex(), {270, 480});
}

// Every frame has the same fixed length, so n frames advance the world by n × dt. Zero or fewer
// frames do nothing.
void PlayerLevel::Tick(int frames) {
    for (int i = 0; i < frames; ++i) world.Tick(dt);
}

// Sets the states directly instead of going through the start control, so the level record hears
// nothing of it. The level is already Playing with input on when the player starts.
void PlayerLevel::StartPlaying() {
    level->levelState = LevelManager::LevelState::Playing;
    level->inputState = LevelManager::InputState::Active;
    player->StartGame();
}

// Stops the character first and then projects both sides again, so the arm percents match the
// place where it stands. Without that they would keep the values of the last projection.
void PlayerLevel::Freeze() {
    rig.follower->follow = false;
    rig.rightSP->Project();
    rig.leftSP->Project();
}

}  // namespace Punchrun::Testing
