// Gameplay: the game's own share of one frame on a crowded level built in code (a 1,000-unit
// track, the player rig, 60 enemies with four-limb ragdolls and an idle animator, 30 money
// bags, 30 glass boxes, 100 coins, the level controller, the cameras and the canvases).
//
// The frame is World::Tick as the game runs it, physics and rendering included; markers placed
// just before and after the physics and render stages take those two out of the measured time,
// so the figure is everything else: input, the component hooks, the engine's per-frame updates
// that the hooks drive (followers, projectors, animators, arm meshes, the camera brain) and the
// end-of-frame destroys. Physics and render per frame are reported beside it as counters.
//
//   BM_GameplayFrame/Walking     the run: finger up, everything standing
//   BM_GameplayFrame/Stretching  the finger held: the stretch step every frame
//   BM_GameplayFrame/Busy        held, plus a coin flight under way, every money bag bursting,
//                                every glass box opening and all 60 enemies knocked over with
//                                their multiplier labels rising (the heaviest frame there is)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/FrameClock.h"
#include "gameplay/CameraManager.h"
#include "gameplay/CoinInTheGlass.h"
#include "gameplay/CollisionDetection.h"
#include "gameplay/EnemyManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MoneybagHandler.h"
#include "gameplay/PlayerManager.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/haptics/Haptics.h"
#include "platform/input/InputSystem.h"
#include "platform/input/PointerSource.h"
#include "platform/io/DataDirectory.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"
#include "platform/spline/SplinePositioner.h"
#include "platform/spline/SplineProjector.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

using namespace Platform;
using Punchrun::CameraManager;
using Punchrun::CoinInTheGlass;
using Punchrun::CollisionDetection;
using Punchrun::EnemyManager;
using Punchrun::LevelManager;
using Punchrun::MoneybagHandler;
using Punchrun::PlayerManager;

constexpr float TrackLength = 1000.0f;
// Game time that each tick advances. It stays a sixtieth of a second however long the tick takes
// to compute, so a slow machine simulates the same frames as a fast one.
constexpr float Dt = 1.0f / 60.0f;
constexpr int Enemies = 60;
constexpr int Moneybags = 30;
constexpr int GlassBoxes = 30;
constexpr int Coins = 100;

using BenchSupport::FrameClock;

// Reports success for each pulse without driving hardware, so the haptic calls stay in the
// measured frame.
struct NoVibrator : HapticDevice {
    bool Rumble(const HapticPulse&) override { return true; }
};

// The static shader is compiled on the first call and shared by later ones, while each call
// returns a material of its own. A failed compile throws, which leaves the static unset, so the
// next call would try again.
std::shared_ptr<Material> ColourMaterial(const char* name) {
    static std::shared_ptr<Shader> shader = [] {
        std::string error;
        auto s = Shader::FromSource("bench",
                                    "//! property color _Color 1 1 1 1\n"
                                    "#ifdef VERTEX\nvoid main() {}\n#endif\n"
                                    "#ifdef FRAGMENT\nvoid main() {}\n#endif\n",
                                    "", error);
        if (!s) throw std::runtime_error("bench shader: " + error);
        return s;
    }();
    auto m = std::make_shared<Material>(shader);
    m->name = name;
    m->SetColor("_Color", {0.2f, 0.4f, 0.6f, 1.0f});
    return m;
}

// The parent is given at creation, so a later SetLocalPosition on the child is relative to it.
Object& Child(World& world, const std::string& name, Object& parent, const char* tag = "Untagged") {
    Object& o = world.CreateObject(name, &parent.GetTransform());
    o.SetTag(tag);
    return o;
}

SplinePath& StraightPath(World& world, const char* name, glm::vec3 from, glm::vec3 to) {
    SplinePath& path = world.CreateObject(name).AddComponent<SplinePath>();
    path.SetPoints({SplinePoint{from}, SplinePoint{to}});
    return path;
}

// Builds an arm as a mesh along the path plus a fist child whose follower sits on the same path.
// Both keep a plain pointer to the path, so the path must outlive the arm; here the world owns
// both.
PathMesh& Arm(World& world, const char* name, SplinePath& path) {
    Object& arm = world.CreateObject(name);
    PathMesh& mesh = arm.AddComponent<PathMesh>();
    mesh.path = &path;
    // The entries must exist before rings is set by index. The key lists below are only sized,
    // which leaves their entries at default values.
    mesh.channels.resize(2);
    mesh.channels[0].rings = 8;
    mesh.channels[1].rings = 4;
    mesh.offsetKeys.resize(1);
    mesh.colorKeys.resize(2);
    mesh.sizeKeys.resize(4);
    arm.AddComponent<MeshRenderer>().material = ColourMaterial(name);
    Object& fist = Child(world, std::string(name) + "Fist", arm, "PlayerArm");
    auto& end = fist.AddComponent<SplineFollower>();
    end.path = &path;
    // The fist must not travel along the path by itself.
    end.follow = false;
    fist.AddComponent<CollisionDetection>();
    return mesh;
}

// The raw pointers are borrowed from objects that the world owns, so they are valid only while the
// world and those objects live. The constructor leaves the level already started, two ticks in.
struct Level {
    World world;
    FrameClock clock;
    InputSystem* input = nullptr;
    std::shared_ptr<PointerTimeline> pointer = std::make_shared<PointerTimeline>();
    SplinePath* track = nullptr;
    PlayerManager* player = nullptr;
    SplineFollower* follower = nullptr;
    LevelManager* level = nullptr;
    std::vector<EnemyManager*> enemies;
    std::vector<MoneybagHandler*> moneybags;
    std::vector<CoinInTheGlass*> glassBoxes;

    Level();
    // Takes a fraction from 0 to 1, not a number up to 100: 0.5 is halfway along the track. The
    // track must have been built first.
    glm::vec3 TrackPoint(double percent) const { return track->EvaluatePosition(percent); }
    void Tick();
    // Stamps the press with the input system's current frame index, so the caller needs to tick
    // once before it counts on the hooks having seen it.
    void Press() { pointer->Press(input->FrameIndex(), {540, 960}); }
};

Level::Level() {
    clock.Install(world);
    input = &world.AddSystem<InputSystem>(Slots::Input);
    // The timeline starts with the finger up. Walking never calls Press, so this entry holds for
    // its whole run.
    pointer->Release(0, {540, 960});
    input->SetPointerSource(pointer);

    // AddComponent returns before a component's references are filled in. The wiring is complete
    // only at EndCreationBatch, and the first tick must come after that.
    world.BeginCreationBatch();
    // The track runs along z at ground height. The two arm paths run beside it over the same
    // length, half a unit to either side and one unit up.
    track = &StraightPath(world, "Track", {0, 0, 0}, {0, 0, TrackLength});
    SplinePath& rightPath = StraightPath(world, "RightArmPath", {0.5f, 1, 0}, {0.5f, 1, TrackLength});
    SplinePath& leftPath = StraightPath(world, "LeftArmPath", {-0.5f, 1, 0}, {-0.5f, 1, TrackLength});

    // The player rig.
    Object& character = world.CreateObject("Player");
    character.SetTag("Player");
    follower = &character.AddComponent<SplineFollower>();
    follower->path = track;
    follower->followSpeed = 6.5f;
    character.AddComponent<CollisionDetection>();
    auto side = [&](const char* name, float x, SplinePath& path) {
        Object& o = Child(world, name, character);
        o.GetTransform().SetLocalPosition({x, 1.2f, 0});
        auto& p = o.AddComponent<SplineProjector>();
        p.path = &path;
        return &p;
    };
    SplineProjector* rightSP = side("RightSide", 0.5f, rightPath);
    SplineProjector* leftSP = side("LeftSide", -0.5f, leftPath);
    Object& rightHand = Child(world, "RightHand", character);
    Object& leftHand = Child(world, "LeftHand", character);
    Object& spine = Child(world, "Spine", character);
    Animator& playerAnimator = Child(world, "Model", character).AddComponent<Animator>();
    // Three states, numbered 0 to 2 and given no clip here. Only the enemies' animators get one.
    playerAnimator.states = {AnimatorState{0}, AnimatorState{1}, AnimatorState{2}};
    PathMesh& rightArm = Arm(world, "RightArm", rightPath);
    PathMesh& leftArm = Arm(world, "LeftArm", leftPath);
    // Added once the sides, hands, spine and arms exist, so that its references can be filled in
    // at once.
    player = &character.AddComponent<PlayerManager>();
    player->rightSP = rightSP;
    player->leftSP = leftSP;
    player->rightArm = rightArm;
    player->leftArm = leftArm;
    player->rightMesh = rightHand;
    player->leftMesh = leftHand;
    player->spineGameObject = spine;
    player->colorToChange = {1.0f, 0.0f, 0.0f, 1.0f};

    // Places an object by its fraction of the track, so 0.9 stands near 900 units and 0.85 near
    // 850.
    auto marker = [&](const char* name, double percent) {
        auto& p = world.CreateObject(name).AddComponent<SplinePositioner>();
        p.path = track;
        p.SetPercent(percent);
        return &p;
    };
    // Both markers lie past 0.8, the point where the frame loop sends the follower back, so the
    // measured run does not reach the end of the level.
    SplinePositioner* finishLine = marker("FinishLine", 0.9);
    SplinePositioner* lastStretch = marker("LastStretch", 0.85);

    // Cameras.
    Object& mainCam = world.CreateObject("MainCamera");
    mainCam.GetTransform().SetPosition({0.0f, 5.0f, -10.0f});
    // All three cameras follow the player and differ in priority; the game camera's 10 is the
    // highest.
    auto virtualCamera = [&](const char* name, int priority) {
        auto& c = world.CreateObject(name).AddComponent<VirtualCamera>();
        c.priority = priority;
        c.follow = &character.GetTransform();
        return &c;
    };
    auto& cameras = world.CreateObject("Cameras").AddComponent<CameraManager>();
    cameras._gameCam = virtualCamera("GameCam", 10);
    cameras.hitCam = virtualCamera("HitCam", 5);
    cameras.punchFollowCam = virtualCamera("PunchFollowCam", 4);
    cameras.mainCam = mainCam.AddComponent<Camera>();
    cameras.stretchingOffset = {0.0f, 9.0f, -14.0f};
    cameras.finalstrechingOffset = {0.0f, 7.0f, -9.0f};
    cameras.camOffsetBackSpeed = 0.5f;
    cameras.camAwaySpeedDECREASES = 2.0f;

    // Canvases and templates.
    auto canvas = [&](const char* name) {
        Object& c = world.CreateObject(name);
        c.AddComponent<Canvas>();
        return &c;
    };
    Object* scoreCanvas = canvas("ScoreCanvas");
    Object& scoreLabel = Child(world, "Score", *scoreCanvas);
    scoreLabel.AddComponent<RectTransform>();
    scoreLabel.AddComponent<Text>();
    Object& icon = Child(world, "CoinIcon", *scoreCanvas);
    // The layout places the icon from its anchors: 1080 × 1920 is the canvas's reference size, so
    // canvas units are pixels from the centre (540, 960).
    icon.AddComponent<RectTransform>().anchoredPosition = {1000.0f - 540.0f, 1800.0f - 960.0f};
    icon.AddComponent<Image>();
    // The same place as the anchors give: 460 + 540 = 1000 across and 840 + 960 = 1800 up. The
    // transform therefore already agrees with the layout before a canvas update has run.
    icon.GetTransform().SetPosition({1000.0f, 1800.0f, 0.0f});
    Object* holdCanvas = canvas("HoldCanvas");
    holdCanvas->SetActive(false);
    Object* winCanvas = canvas("WinCanvas");
    winCanvas->SetActive(false);
    Object* progressCanvas = canvas("ProgressCanvas");
    Object& bar = Child(world, "Bar", *progressCanvas);
    bar.AddComponent<RectTransform>();
    Image& levelProgress = bar.AddComponent<Image>();
    Object& label = Child(world, "LevelLabel", *progressCanvas);
    label.AddComponent<RectTransform>();
    Text& levelText = label.AddComponent<Text>();
    Object& coinTemplate = world.CreateObject("FlyingCoin");
    coinTemplate.AddComponent<RectTransform>();
    coinTemplate.AddComponent<Image>();
    // Inactive, so the template itself takes no part in the frames. The level controller receives
    // it below as coin, and the multiplier label is handled the same way.
    coinTemplate.SetActive(false);
    Object& labelTemplate = world.CreateObject("MultiplierLabel");
    labelTemplate.AddComponent<Text>();
    labelTemplate.SetActive(false);

    // Along the track, from a tenth of it to the finish line.
    auto along = [](int i, int n) { return 0.1 + 0.8 * (i + 0.5) / n; };
    // One material shared by the skins of all enemies.
    auto skin = ColourMaterial("Skin");
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "Idle";
    // The track name matches the first limb's object name, so the other three limbs have no keys.
    // The value at 1.0 equals the one at 0.0, which lets the clip repeat without a jump.
    idle->tracks.push_back({"Limb0", {{0.0f, {0, 1, 0}}, {0.5f, {0.2f, 1, 0}}, {1.0f, {0, 1, 0}}}, {}});
    for (int i = 0; i < Enemies; ++i) {
        Object& root = world.CreateObject("Enemy" + std::to_string(i));
        root.SetTag("Enemy");
        // along gives the middle of each of n equal slots. Enemy 0 gets 0.1 + 0.8 × 0.5 / 60,
        // about 0.107 or 107 units, and enemy 59 gets about 893, so the spacing is some 13 units
        // and none stands exactly on the finish line.
        root.GetTransform().SetPosition(TrackPoint(along(i, Enemies)) + glm::vec3(1.5f, 0, 0));
        auto& body = root.AddComponent<Rigidbody>();
        // The root is held twice over, as a kinematic body and with its constraints frozen. The
        // limbs below have bodies of their own.
        body.isKinematic = true;
        body.constraints = RigidbodyConstraints::FreezeAll;
        root.AddComponent<BoxCollider>().size = {1.0f, 2.0f, 1.0f};
        for (int l = 0; l < 4; ++l) {
            Object& limb = Child(world, "Limb" + std::to_string(l), root);
            // The four limbs sit at x = -0.45, -0.15, 0.15 and 0.45. Their boxes are 0.3 wide, so
            // neighbours just meet.
            limb.GetTransform().SetLocalPosition({0.3f * l - 0.45f, 1.0f, 0.0f});
            limb.AddComponent<Rigidbody>().useGravity = false;
            limb.AddComponent<BoxCollider>().size = glm::vec3(0.3f);
        }
        Child(world, "Skin", root).AddComponent<SkinnedMeshRenderer>().material = skin;
        Object& left = Child(world, "ExplodeLeft", root);
        left.GetTransform().SetLocalPosition({-1.0f, 1.0f, 0.0f});
        Object& right = Child(world, "ExplodeRight", root);
        right.GetTransform().SetLocalPosition({1.0f, 1.0f, 0.0f});
        root.AddComponent<Animator>().states = {AnimatorState{0, idle}};
        auto& enemy = root.AddComponent<EnemyManager>();
        enemy.explodePosLeft = left;
        enemy.explodePosRight = right;
        enemies.push_back(&enemy);
    }
    for (int i = 0; i < Moneybags; ++i) {
        Object& root = world.CreateObject("Moneybag" + std::to_string(i));
        root.GetTransform().SetPosition(TrackPoint(along(i, Moneybags)) + glm::vec3(-1.5f, 0, 0));
        root.AddComponent<BoxCollider>();
        // The tag doubles as the object's name. Four parts for each of 30 bags make 120 bodies.
        for (const char* tag : {"Container", "CoinBag", "Untagged", "Untagged"}) {
            Object& part = Child(world, tag, root, tag);
            part.AddComponent<Rigidbody>().useGravity = false;
            part.AddComponent<SphereCollider>();
        }
        // No reference is assigned here, so the tagged parts must already hang under the root.
        moneybags.push_back(&root.AddComponent<MoneybagHandler>());
    }
    for (int i = 0; i < GlassBoxes; ++i) {
        Object& root = world.CreateObject("GlassBox" + std::to_string(i));
        root.SetTag("GlassBox");
        // The slots are the same as the money bags', but on the centre line and 2 units further
        // on: box 0 stands at about 113.3 + 2 = 115.3.
        root.GetTransform().SetPosition(TrackPoint(along(i, GlassBoxes)) + glm::vec3(0, 0, 2.0f));
        root.AddComponent<BoxCollider>();
        for (int p = 0; p < 3; ++p)
            Child(world, "Pane" + std::to_string(p), root).AddComponent<MeshRenderer>();
        Child(world, "Inner", root).AddComponent<BoxCollider>();
        glassBoxes.push_back(&root.AddComponent<CoinInTheGlass>());
    }
    for (int i = 0; i < Coins; ++i) {
        Object& coin = world.CreateObject("Coin" + std::to_string(i));
        coin.SetTag("Coin");
        // With 100 coins the slots are 8 units apart, the first coin at about 104.5.
        coin.GetTransform().SetPosition(TrackPoint(along(i, Coins)) + glm::vec3(0, 1, 0.5f));
        // A trigger reports overlaps without pushing bodies, so the coins do not block the run.
        coin.AddComponent<SphereCollider>().isTrigger = true;
        coin.AddComponent<MeshRenderer>();
    }

    // Created last because it refers to the track, markers, canvases and templates above.
    level = &world.CreateObject("Level").AddComponent<LevelManager>();
    level->splineWay = track;
    level->finishLine = finishLine;
    level->lastStretch = lastStretch;
    level->scoreCanvas = scoreCanvas;
    level->holdCanvas = holdCanvas;
    level->winCanvas = winCanvas;
    level->progressCanvas = progressCanvas;
    level->levelProgress = levelProgress;
    level->levelText = levelText;
    level->xObject = labelTemplate;
    level->coin = coinTemplate;
    level->deathMat = ColourMaterial("Death");
    level->multiply = 1;
    level->position = {540.0f, 960.0f, 10.0f};
    world.EndCreationBatch();

    Tick();  // FirstFrame hooks
    // The start tap, without the level record's bookkeeping.
    level->levelState = LevelManager::LevelState::Playing;
    // The states are set by hand only after the first tick, so the hooks that run in that tick
    // cannot overwrite them.
    level->inputState = LevelManager::InputState::Active;
    player->StartGame();
    // Spends the first frame of play here, so that it is not measured.
    Tick();
}

// Begin and End must enclose the whole world tick. Outside, Physics and Render are then read for
// this frame, before the next call.
void Level::Tick() {
    clock.Begin();
    world.Tick(Dt);
    clock.End();
}

// Busy includes all that Stretching does: the code tests for anything but Walking to hold the
// finger, and for Busy alone to add the rest.
enum Scenario { Walking, Stretching, Busy };

void BM_GameplayFrame(benchmark::State& state, Scenario scenario) {
    // The data directory, haptic device and screen size are set before the level is built, because
    // its constructor already ticks the world twice.
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "punchrun-bench-gameplay";
    std::filesystem::create_directories(data);
    DataDirectory::Set(data.string());
    Haptics::SetDevice(std::make_unique<NoVibrator>());
    // Matches the canvas reference size and makes the press at (540, 960) the middle of the
    // screen.
    Screen::SetSize(1080, 1920);
    LogCapture quiet;

    // The library may call this function several times with different iteration counts. Each call
    // builds a new level, so none inherits the state of the one before.
    auto level = std::make_unique<Level>();
    Level& l = *level;
    // The press and the tick that delivers it happen before timing, so the first measured frame
    // already has the finger down.
    if (scenario != Walking) {
        l.Press();
        l.Tick();
    }
    if (scenario == Busy) {
        // Done once, before the loop. Each enemy must still have a live label at the end, or the
        // run is rejected below.
        for (EnemyManager* e : l.enemies) {
            e->Hit();
            e->final = true;
        }
    }

    double outside = 0.0, physics = 0.0, render = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Keeps the run on the track and every busy part busy (not measured).
        if (l.follower->Percent() > 0.8) l.follower->SetPercent(0.1);
        // These parts run out by themselves, so they are started again before the tick. The time
        // this takes does not count, since only the clock's reading is reported.
        if (scenario == Busy) {
            if (l.level->count < 3) l.level->AddCoinFlight(5, {100.0f, 200.0f, 10.0f});
            // Sets the fields directly in place of a collision. A bag that is still hit is left
            // alone, so a burst under way is not restarted.
            for (MoneybagHandler* m : l.moneybags)
                if (!m->hit) m->time = 3.0f, m->hit = true;
            // Works like the bags, and also switches off the second collider; at() throws if a box
            // has fewer than two.
            for (CoinInTheGlass* g : l.glassBoxes)
                if (!g->coinEnabled)
                    g->time = 3.0f, g->coinEnabled = true, g->Colliders.at(1)->SetEnabled(false);
        }
        l.Tick();
        // With manual time this value, in seconds, is what the library reports for the iteration,
        // so it must be set on each pass.
        state.SetIterationTime(l.clock.Outside());
        outside += l.clock.Outside();
        physics += l.clock.Physics();
        render += l.clock.Render();
        ++frames;
    }
    // The frames measured must be the frames named.
    const bool holding = l.player->stretch;
    int labels = 0;
    // An enemy counts once while its label object is alive, so a full count equals the number of
    // enemies.
    for (EnemyManager* e : l.enemies) labels += e->obj.Alive() ? 1 : 0;
    // A mismatch turns the result into an error instead of a plausible figure for the wrong
    // scenario.
    if (holding != (scenario != Walking)) state.SkipWithError("the finger did not do what the scenario says");
    // A coin takes 23 frames from its start point to the icon.
    if (scenario == Busy && (labels != Enemies || (frames >= 100 && l.level->score == 0)))
        state.SkipWithError("the busy parts were not busy");
    // May be zero in a short Busy run: the check above asks for a score only from 100 frames on,
    // as a trial run can end before the first coin lands.
    state.counters["coins_counted"] = l.level->score;
    // The sums are in seconds, so 0.5 s over 1,000 frames gives 0.5 ms per frame.
    state.counters["gameplay_ms"] = 1e3 * outside / static_cast<double>(frames);
    state.counters["physics_ms"] = 1e3 * physics / static_cast<double>(frames);
    state.counters["render_ms"] = 1e3 * render / static_cast<double>(frames);
    // The level goes first, while the substitute device and temporary directory are still in place
    // for anything its teardown calls.
    level.reset();
    Haptics::SetDevice(nullptr);
    DataDirectory::Reset();
    std::filesystem::remove_all(data);
}
// The second argument is the name shown after the slash, the third the enum value passed on as
// scenario.
BENCHMARK_CAPTURE(BM_GameplayFrame, Walking, Walking)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameplayFrame, Stretching, Stretching)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GameplayFrame, Busy, Busy)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
