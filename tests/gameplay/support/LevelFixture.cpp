/*
 * Puts a whole playable level together in code and returns a LevelRig of pointers into it, so that
 * a test can drive the finger and inspect each part. BuildLevel adds the input system, then opens
 * a creation batch, makes the player rig, markers, cameras, canvases, templates and track objects,
 * wires them into one LevelManager, and closes the batch last. The World owns the objects; the rig
 * only points at them. GameSession prepares the process-wide state the level reads, so it has to
 * be constructed before the level is built, and it outlives the World when declared ahead of it.
 */
#include "tests/gameplay/support/LevelFixture.h"

#include <string>

#include "platform/anim/AnimationClip.h"
#include "platform/haptics/Haptics.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Resources.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Shader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "template/Game.h"
#include "template/scenes/SceneHandler.h"

namespace Punchrun::Testing {

using namespace Platform;

namespace {

// Tests never reach for the machine's vibrator or joysticks.
struct NoVibrator : HapticDevice {
    // Every pulse is dropped and answered with true, so the outcome is the same on each machine.
    bool Rumble(const HapticPulse&) override { return true; }
};

// The shader is loaded on the first call and shared by all later ones, while each call makes its
// own Material. A failed load is not retried: the static stays null and each call throws.
std::shared_ptr<Material> PlainMaterial(const char* name) {
    std::string error;
    static auto shader =
        Shader::LoadFile(TestSupport::SourceRoot() + "/content/shaders/vertexcolor.glsl", error);
    if (!shader) throw std::runtime_error(std::string(name) + " shader: " + error);
    auto material = std::make_shared<Material>(shader);
    material->name = name;
    return material;
}

// The new object hangs under the parent's transform, so positions set on it with SetLocalPosition
// are relative to the parent and move with it.
Object& Child(World& world, const char* name, Object& parent, const char* tag = "Untagged") {
    Object& o = world.CreateObject(name, &parent.GetTransform());
    o.SetTag(tag);
    return o;
}

// Builds one enemy with its root on the given track point. The skin material is shared by pointer
// between the enemies, so a test can tell a changed enemy by comparing its material pointer with
// the skin or the death material.
EnemyRig MakeEnemy(World& world, const std::string& name, glm::vec3 at,
                   const std::shared_ptr<Material>& skinMat) {
    EnemyRig e;
    e.root = &world.CreateObject(name);
    e.root->SetTag("Enemy");
    e.root->GetTransform().SetPosition(at);
    // The root is kinematic, weightless and frozen, so the physics step leaves it where it was
    // placed. The limb's body below gets none of these settings and keeps its defaults.
    e.rootBody = &e.root->AddComponent<Rigidbody>();
    e.rootBody->isKinematic = true;
    e.rootBody->useGravity = false;
    e.rootBody->constraints = RigidbodyConstraints::FreezeAll;
    e.box = &e.root->AddComponent<BoxCollider>();
    e.box->size = {1.0f, 2.0f, 1.0f};
    Object& limb = Child(world, "Limb", *e.root);
    limb.GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    e.limbBody = &limb.AddComponent<Rigidbody>();
    e.limbCollider = &limb.AddComponent<BoxCollider>();
    e.limbCollider->size = glm::vec3(0.3f);
    e.skin = &Child(world, "Skin", *e.root).AddComponent<SkinnedMeshRenderer>();
    e.skin->material = skinMat;
    e.left = &Child(world, "ExplodeLeft", *e.root);
    e.left->GetTransform().SetLocalPosition({-1.0f, 1.0f, 0.0f});
    e.right = &Child(world, "ExplodeRight", *e.root);
    e.right->GetTransform().SetLocalPosition({1.0f, 1.0f, 0.0f});
    // The standing enemy's idle: a looping clip that sways the limb, so an animator that still
    // runs shows in the limb's pose and its clip time.
    e.animator = &e.root->AddComponent<Animator>();
    // The track is named after the "Limb" child made above; renaming one without the other would
    // break the link. The keys at 0 and 1 second hold the same position, so the loop closes
    // without a jump, and at 0.5 the limb is 0.3 to the side.
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "Idle";
    idle->length = 1.0f;
    idle->tracks.push_back(
        {"Limb", {{0.0f, {0.0f, 1.0f, 0.0f}}, {0.5f, {0.3f, 1.0f, 0.0f}}, {1.0f, {0.0f, 1.0f, 0.0f}}}, {}});
    e.animator->states = {AnimatorState{0, idle}};
    // The explode points are assigned after the component is added. That works because the
    // caller's batch is still open, so Created runs only once they are set.
    e.enemy = &e.root->AddComponent<EnemyManager>();
    e.enemy->explodePosLeft = e.left;
    e.enemy->explodePosRight = e.right;
    return e;
}

}  // namespace

// Reads nothing but the object's transform, so a contact can be made without running a physics
// step. The vector (0, 0, -1) points back towards the start, as the track runs along +z.
Contact LevelRig::ContactWith(Object& other) {
    Contact c;
    c.other = other;
    c.otherPosition = other.GetTransform().Position();
    c.points.push_back({other.GetTransform().Position(), {0.0f, 0.0f, -1.0f}, 0.0f});
    return c;
}

// Coins are told from the score label and the icon, which sit under the same canvas, by having the
// template's name. Those already marked for destruction are still children until they go, so they
// are skipped. The pointers are good only while the coins live.
std::vector<Object*> LevelRig::FlyingCoins() const {
    std::vector<Object*> out;
    for (Transform* t : scoreCanvas->GetTransform().Children())
        if (t->GetObject().Name() == coinTemplate->Name() && !t->GetObject().IsDestroyPending())
            out.push_back(&t->GetObject());
    return out;
}

// Percents are fractions: 0 is the start of the track at z = 0, and 1 is its end at z =
// trackLength.
glm::vec3 LevelRig::TrackPoint(double percent) const {
    return player.track->EvaluatePosition(percent);
}

// The event is stamped with the current frame index, at the centre of a 1080 × 1920 screen.
// Release uses the same point, so a hold contains no drag.
void LevelRig::Press() {
    pointer->Press(input->FrameIndex(), {540, 960});
}
void LevelRig::Release() {
    pointer->Release(input->FrameIndex(), {540, 960});
}

// Needs the player rig to exist already, which is why it runs as LevelOptions::extra. Both bodies
// are kinematic, so the spline components keep moving them and physics does not push them about.
// The body box is centred at height 1 and 2 tall, so it covers heights 0 to 2 above the
// character's origin, where the coin hangs.
void GivePlayerBodies(World&, LevelRig& r) {
    auto& body = r.player.character->AddComponent<Platform::Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& box = r.player.character->AddComponent<Platform::BoxCollider>();
    box.center = {0.0f, 1.0f, 0.0f};
    box.size = {0.8f, 2.0f, 0.6f};
    Object& fist = r.player.rightEnd->GetObject();
    auto& fistBody = fist.AddComponent<Platform::Rigidbody>();
    fistBody.isKinematic = true;
    fistBody.useGravity = false;
    // The arm path runs at x = 0.5, so a radius of 0.6 reaches from x = -0.1 to 1.1 and crosses
    // the centre line on which the enemies stand.
    fist.AddComponent<Platform::SphereCollider>().radius = 0.6f;
}

LevelRig BuildLevel(World& world, const LevelOptions& o) {
    LevelRig r;
    r.input = &world.AddSystem<InputSystem>(Slots::Input);
    r.pointer = std::make_shared<PointerTimeline>();
    // An initial release at frame 0 makes the finger start lifted.
    r.pointer->Release(0, {540, 960});
    r.input->SetPointerSource(r.pointer);

    // BuildPlayerRig opens and closes a batch of its own inside this one. This outer batch must
    // stay open until the level is wired, or components would be created with empty fields.
    world.BeginCreationBatch();
    PlayerRigOptions rigOptions;
    rigOptions.trackLength = o.trackLength;
    rigOptions.startPercent = o.startPercent;
    r.player = BuildPlayerRig(world, rigOptions);
    Transform& character = r.player.character->GetTransform();

    // The body and the right fist report contacts.
    r.body = &r.player.character->AddComponent<CollisionDetection>();
    r.rightFist = &r.player.rightEnd->GetObject().AddComponent<CollisionDetection>();
    // MakeArm tags only the arm itself, so the fist gets its tag here.
    r.player.rightEnd->GetObject().SetTag("PlayerArm");

    auto marker = [&](const char* name, double percent) {
        SplinePositioner& p = world.CreateObject(name).AddComponent<SplinePositioner>();
        p.path = r.player.track;
        p.SetPercent(percent);
        return &p;
    };
    r.finishLine = marker("FinishLine", o.finishPercent);
    r.lastStretch = marker("LastStretch", o.lastStretchPercent);

    // Cameras: the rendering camera behind the start, looking down the track.
    Object& mainCamObject = world.CreateObject("MainCamera");
    mainCamObject.SetTag("MainCamera");
    mainCamObject.GetTransform().SetPosition({0.0f, 5.0f, -10.0f});
    r.mainCam = &mainCamObject.AddComponent<Camera>();
    auto virtualCamera = [&](const char* name, int priority) {
        VirtualCamera& c = world.CreateObject(name).AddComponent<VirtualCamera>();
        c.priority = priority;
        c.follow = &character;
        return &c;
    };
    // Priorities 10, 5 and 4 leave the game camera live at first. At the finish hitCam is raised
    // to 11, which beats it, so 10 must stay below that.
    r.gameCam = virtualCamera("GameCam", 10);
    r.hitCam = virtualCamera("HitCam", 5);
    r.punchFollowCam = virtualCamera("PunchFollowCam", 4);
    r.cameras = &world.CreateObject("Cameras").AddComponent<CameraManager>();
    r.cameras->_gameCam = r.gameCam;
    r.cameras->hitCam = r.hitCam;
    r.cameras->punchFollowCam = r.punchFollowCam;
    r.cameras->mainCam = r.mainCam;
    r.cameras->stretchingOffset = {0.0f, 9.0f, -14.0f};
    r.cameras->finalstrechingOffset = {0.0f, 7.0f, -9.0f};
    r.cameras->camOffsetBackSpeed = 0.5f;
    r.cameras->camAwaySpeedDECREASES = 2.0f;

    // Canvases. The score canvas holds the score label first, then the coin icon.
    auto canvas = [&](const char* name) {
        Object& c = world.CreateObject(name);
        c.AddComponent<Canvas>();
        return &c;
    };
    r.scoreCanvas = canvas("ScoreCanvas");
    Object& scoreLabel = Child(world, "Score", *r.scoreCanvas);
    scoreLabel.AddComponent<RectTransform>();
    r.scoreLabel = &scoreLabel.AddComponent<Text>();
    Object& icon = Child(world, "CoinIcon", *r.scoreCanvas);
    // The layout places the icon from its anchors: the screen is 1080 × 1920, the canvas's own
    // reference size, so canvas units are pixels and the centre anchor sits at (540, 960).
    icon.AddComponent<RectTransform>().anchoredPosition = {o.coinIconScreen.x - 540.0f,
                                                           o.coinIconScreen.y - 960.0f};
    r.coinIcon = &icon.AddComponent<Image>();
    // For the default icon place (1000, 1800) the anchored offset above is (460, 840) from the
    // centre. The position is also written directly, so it does not depend on a layout pass having
    // run.
    icon.GetTransform().SetPosition(o.coinIconScreen);
    r.holdCanvas = canvas("HoldCanvas");
    // The hold and win canvases start hidden, so a test can see the level switch them on.
    r.holdCanvas->SetActive(false);
    r.winCanvas = canvas("WinCanvas");
    r.winCanvas->SetActive(false);
    r.progressCanvas = canvas("ProgressCanvas");
    Object& bar = Child(world, "Bar", *r.progressCanvas);
    bar.AddComponent<RectTransform>();
    r.levelProgress = &bar.AddComponent<Image>();
    Object& label = Child(world, "LevelLabel", *r.progressCanvas);
    label.AddComponent<RectTransform>();
    r.levelText = &label.AddComponent<Text>();

    // Templates, kept inactive as a scene keeps its templates out of sight.
    r.coinTemplate = &world.CreateObject("FlyingCoin");
    r.coinTemplate->AddComponent<RectTransform>();
    r.coinTemplate->AddComponent<Image>();
    r.coinTemplate->SetActive(false);
    r.labelTemplate = &world.CreateObject("MultiplierLabel");
    r.labelTemplate->AddComponent<Text>();
    r.labelTemplate->SetActive(false);
    auto effect = [&](const char* name) {
        Object& fx = world.CreateObject(name);
        fx.SetActive(false);
        return &fx.AddComponent<ParticleSystem>();
    };
    ParticleSystem* hitFx = effect("HitFx");
    ParticleSystem* glassFx = effect("GlassFx");
    ParticleSystem* bumpFx = effect("BumpFx");
    // The body and the fist share the same three effects, so a test cannot tell from the effect
    // alone which of them played it.
    for (CollisionDetection* c : {r.body, r.rightFist}) {
        c->hitParticle = hitFx;
        c->glassBreakParticle = glassFx;
        c->bumpedParticle = bumpFx;
    }

    // A material of its own, distinct from the skin below, so the swap to it is visible.
    r.deathMat = PlainMaterial("Death");
    auto skinMat = PlainMaterial("Skin");

    // Along the track.
    r.coin = &world.CreateObject("Coin");
    r.coin->SetTag("Coin");
    // Raised by 1 from the track, to the middle of the player's body box.
    r.coin->GetTransform().SetPosition(r.TrackPoint(o.coinPercent) + glm::vec3(0, 1, 0));
    r.coin->AddComponent<SphereCollider>();

    r.enemy = MakeEnemy(world, "Enemy", r.TrackPoint(o.enemyPercent), skinMat);
    // Kept in the order of the percents, so index i is the i-th enemy the punch meets when they
    // ascend. With a multiplier starting at 1, enemy i then shows i + 2. An empty list gives no
    // final enemies.
    for (size_t i = 0; i < o.finalEnemyPercents.size(); ++i)
        r.finalEnemies.push_back(MakeEnemy(world, "FinalEnemy" + std::to_string(i),
                                           r.TrackPoint(o.finalEnemyPercents[i]), skinMat));

    MoneybagRig& m = r.moneybag;
    m.root = &world.CreateObject("Moneybag");
    m.root->GetTransform().SetPosition(r.TrackPoint(o.moneybagPercent));
    m.box = &m.root->AddComponent<BoxCollider>();
    m.container = &Child(world, "Bag", *m.root, "Container");
    m.containerBody = &m.container->AddComponent<Rigidbody>();
    // Only the container is made kinematic; the coin bag's and the piece's bodies keep their
    // defaults.
    m.containerBody->isKinematic = true;
    m.container->AddComponent<BoxCollider>();
    m.coinBag = &Child(world, "CoinBag", *m.root, "CoinBag");
    m.coinBagBody = &m.coinBag->AddComponent<Rigidbody>();
    m.coinBag->AddComponent<SphereCollider>();
    Object& piece = Child(world, "Piece", *m.root);
    m.pieceBody = &piece.AddComponent<Rigidbody>();
    m.bag = &m.root->AddComponent<MoneybagHandler>();

    GlassBoxRig& g = r.glassBox;
    g.root = &world.CreateObject("GlassBox");
    g.root->SetTag("GlassBox");
    g.root->GetTransform().SetPosition(r.TrackPoint(o.glassBoxPercent));
    g.outer = &g.root->AddComponent<BoxCollider>();
    for (const char* pane : {"Pane0", "Pane1", "Pane2"}) g.panes.push_back(&Child(world, pane, *g.root));
    // The inner collider sits on a child, separate from the outer one on the root, so each can be
    // switched without the other. After a punch the outer one is expected to be off.
    g.inner = &Child(world, "Inner", *g.root).AddComponent<BoxCollider>();
    g.glass = &g.root->AddComponent<CoinInTheGlass>();
    g.glass->through = o.glassBoxThrough;

    r.level = &world.CreateObject("Level").AddComponent<LevelManager>();
    LevelManager& l = *r.level;
    l.splineWay = r.player.track;
    l.finishLine = r.finishLine;
    l.lastStretch = r.lastStretch;
    l.scoreCanvas = r.scoreCanvas;
    l.holdCanvas = r.holdCanvas;
    l.winCanvas = r.winCanvas;
    l.progressCanvas = r.progressCanvas;
    l.levelProgress = r.levelProgress;
    l.levelText = r.levelText;
    l.xObject = r.labelTemplate;
    l.coin = r.coinTemplate;
    l.deathMat = r.deathMat;
    l.multiply = o.multiply;
    l.position = {540.0f, 960.0f, 10.0f};
    // Runs after the wiring and before the batch closes, so it may use every part of the rig, and
    // what it adds is created together with the rest. It must not keep the reference, because r is
    // a local that is returned by value.
    if (o.extra) o.extra(world, r);
    world.EndCreationBatch();
    return r;
}

// The order matters: the content root and the data directory are set before Game::Init, and the
// saved level is set before the event is raised, because the level record takes its number from
// it.
GameSession::GameSession(int32_t savedLevel) {
    using Tarnwell::Template::Game;
    Resources::SetContentRoot(TestSupport::SourceRoot() + "/content");
    Resources::ClearCache();
    DataDirectory::Set(_data.Path().string());
    Haptics::SetDevice(std::make_unique<NoVibrator>());
    Game::ResetForTests();
    Game::Init();
    Game::Player().gameData.level = savedLevel;
    // The load sequence's hand-off: the record takes its number from the save.
    Tarnwell::Template::SceneHandler::LevelLoadedAndActivated.Raise(
        std::make_shared<Tarnwell::Template::SceneData>("g-level", "Level",
                                                        Tarnwell::Template::SceneType::Default));
}

// Undoes the set-up in reverse, the game first. The temporary directory is a member and so is
// destroyed after this body, when the data directory no longer points at it. The content root is
// left as it is; a test that changes it restores it itself.
GameSession::~GameSession() {
    Tarnwell::Template::Game::ResetForTests();
    Haptics::SetDevice(nullptr);
    DataDirectory::Reset();
    Resources::ClearCache();
}

}  // namespace Punchrun::Testing
