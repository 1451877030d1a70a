// What the payoffs show beside the rules: the win summary with the level's final count and
// multiplier, the multiplier labels' colours and sizes by value, the win camera taking the view
// once the level is won, and the gate hidden while it stands between the camera and the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gameplay/ClearView.h"
#include "gameplay/MultiplierLook.h"
#include "gameplay/WinSummary.h"
#include "platform/camera/CameraBrain.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "tests/gameplay/support/LevelFixture.h"

namespace Punchrun::Testing {
namespace {

using Platform::Object;
using Platform::World;
using State = LevelManager::LevelState;

constexpr float Dt = 1.0f / 60.0f;

class Payoff : public ::testing::Test {
protected:
    void SetUp() override { Platform::Screen::SetSize(1080, 1920); }
    void Build(const LevelOptions& options = {}) {
        rig = BuildLevel(world, options);
        world.Tick(Dt);
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Tick(Dt);
    }

    GameSession session{1};
    World world;
    LevelRig rig;
};

// The summary shows at once what the counter will end on, and keeps it while the counter climbs
// coin by coin; coins still in the air at the finish count too.
TEST_F(Payoff, TheWinSummaryShowsTheFinalCountAtOnceAndKeepsIt) {
    struct Case {
        int32_t score, multiply;
        bool bagInTheAir;  // a money bag's five coins still flying at the finish
        const char* total;
        const char* times;
    } cases[] = {
        {12, 3, false, "+36", "\u00d7 3"},
        {7, 1, false, "+7", "\u00d7 1"},
        {0, 5, false, "+0", "\u00d7 5"},
        {12, 3, true, "+41", "\u00d7 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        World w;  // a fresh level per case
        LevelRig r = BuildLevel(w, {.multiply = c.multiply});
        w.Tick(Dt);
        auto label = [&](const char* name) -> Platform::Text& {
            Object& o = w.CreateObject(name, &r.winCanvas->GetTransform());
            o.AddComponent<Platform::RectTransform>();
            auto& t = o.AddComponent<Platform::Text>();
            t.text = "unchanged";
            return t;
        };
        Platform::Text& total = label("Total");
        Platform::Text& times = label("Multiplier");
        auto& summary = r.winCanvas->AddComponent<WinSummary>();
        summary.total.Reset(&total);
        summary.multiplier.Reset(&times);
        r.level->score = c.score;
        if (c.bagInTheAir) r.body->ContactBegan(LevelRig::ContactWith(*r.moneybag.coinBag));
        w.Tick(Dt);
        EXPECT_EQ(total.text, "unchanged");  // nothing before the win
        r.level->levelState = State::Finished;
        w.Tick(Dt);
        w.Tick(Dt);
        EXPECT_EQ(total.text, c.total);
        EXPECT_EQ(times.text, c.times);
        int frames = 0;
        while (r.level->coinTOUI && frames++ < 5000) {
            w.Tick(Dt);
            ASSERT_EQ(total.text, c.total) << "frame " << frames << ", counter at " << r.level->score;
        }
        EXPECT_EQ(total.text, "+" + std::to_string(r.level->score));
        for (int i = 0; i < 30; ++i) w.Tick(Dt);  // longer than the summary takes to grow in
        EXPECT_EQ(total.GetTransform().LocalScale(), glm::vec3(1.0f));
        EXPECT_EQ(total.text, c.total);
    }
}

TEST(MultiplierLook, ReadsTheValueAndColoursAndSizesByIt) {
    struct Case {
        const char* text;
        int value;
    } values[] = {{"X 2", 2}, {"X 17", 17}, {"X 3 ", 3}, {"X ", 0}, {"", 0}, {"X 99999999999", 1000000}};
    for (const Case& c : values) EXPECT_EQ(MultiplierLook::ValueOf(c.text), c.value) << c.text;

    World world;
    Object& o = world.CreateObject("Label");
    auto& text = o.AddComponent<Platform::Text>();
    text.fontSize = 100.0f;
    auto& look = o.AddComponent<MultiplierLook>();
    look.colors = {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}};
    look.growPerStep = 0.1f;
    struct Shown {
        const char* text;
        glm::vec4 outline;
        float size;
    } shown[] = {
        {"X 2", {0, 0, 1, 1}, 100.0f},
        {"X 3", {0, 1, 0, 1}, 110.0f},
        {"X 4", {1, 0, 0, 1}, 120.0f},
        {"X 9", {1, 0, 0, 1}, 170.0f},  // past the colours: the last one
    };
    for (const Shown& s : shown) {
        text.text = s.text;
        world.Tick(Dt);
        EXPECT_EQ(text.outlineColor, s.outline) << s.text;
        EXPECT_FLOAT_EQ(text.fontSize, s.size) << s.text;
    }
    // Labels are copies of a template made during the frame: a copy looks after its own text,
    // from the size its template had.
    text.text = "X 2";
    text.fontSize = 100.0f;
    text.outlineColor = glm::vec4(0.0f);
    Object& copy = world.Instantiate(o);
    auto* copied = copy.GetComponent<Platform::Text>();
    ASSERT_NE(copied, nullptr);
    copied->text = "X 4";
    world.Tick(Dt);
    world.Tick(Dt);
    EXPECT_EQ(copied->outlineColor, glm::vec4(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(copied->fontSize, 120.0f);
}

TEST(ClearView, ASegmentMeetsABoxOnlyWhereItCrossesIt) {
    const glm::vec3 min(-1, -1, -1), max(1, 1, 1);
    struct Case {
        glm::vec3 a, b;
        bool hits;
    } cases[] = {
        {{-5, 0, 0}, {5, 0, 0}, true},     // straight through
        {{-5, 2, 0}, {5, 2, 0}, false},    // above it
        {{-5, -5, 0}, {5, 5, 0}, true},    // diagonally through the middle
        {{-5, 0, 0}, {-2, 0, 0}, false},   // stops short of it
        {{0, 0, 0}, {0, 0, 9}, true},      // starts inside
        {{-5, 0.9f, 3}, {5, 0.9f, 3}, false},  // beside it
        {{2, 2, 2}, {2, -2, 2}, false},    // parallel to a face, outside
    };
    for (const Case& c : cases) EXPECT_EQ(ClearView::SegmentHitsBox(c.a, c.b, min, max), c.hits);
}

// A gate post hides while it stands on the line from the camera to the player, and shows again
// when the line is clear; what does not stand in the way is never touched.
// The rendering camera ClearView looks through, on a portrait screen.
Object& MainCamera(World& world) {
    Platform::Screen::SetSize(540, 960);
    Object& camera = world.CreateObject("Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<Platform::Camera>();
    return camera;
}

TEST(ClearView, HidesWhatStandsBetweenTheCameraAndThePlayerOnly) {
    World world;
    Object& camera = MainCamera(world);
    Object& player = world.CreateObject("Player");
    auto mesh = std::make_shared<Platform::Mesh>(Platform::Primitives::Box());
    auto box = [&](const char* name, glm::vec3 at) -> Platform::MeshRenderer& {
        Object& o = world.CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto& r = o.AddComponent<Platform::MeshRenderer>();
        r.mesh = mesh;
        return r;
    };
    Platform::MeshRenderer& banner = box("Banner", {0, 3.5f, -3.5f});
    Platform::MeshRenderer& post = box("Post", {3, 1, -3});
    auto& view = world.CreateObject("ClearView").AddComponent<ClearView>();
    view.target.Reset(&player.GetTransform());
    view.blockers = {Platform::Ref<Object>(banner.GetObject()), Platform::Ref<Object>(post.GetObject())};
    view.targetHeight = 2.0f;
    view.margin = 0.1f;
    Platform::MeshRenderer& ahead = box("Ahead", {0, 2, 7});  // beyond the player
    view.blockers.emplace_back(ahead.GetObject());
    camera.GetTransform().LookAt({0, 1, 0});
    struct Step {
        glm::vec3 player, camera;
        bool banner, post, ahead;  // shown
    } steps[] = {
        // The banner on the line to the head; the post off to the side, out of the picture.
        {{0, 0, 0}, {0, 5, -8}, false, true, true},
        // Walked on past the gate: the banner is nearer to the camera than the player and still
        // in the picture, low down: hidden, though off the line of sight.
        {{0, 0, 3}, {0, 5, -5}, false, true, true},
        // Far before the gate, seen from behind: everything is beyond the player.
        {{0, 0, -20}, {0, 5, -28}, true, true, true},
        // The camera past the gate too: the gate is behind the camera, untouched; what the player
        // has just passed is in the picture, nearer: hidden.
        {{0, 0, 12}, {0, 5, 4}, true, true, false},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(testing::Message() << "player at z " << k.player.z);
        player.GetTransform().SetPosition(k.player);
        camera.GetTransform().SetPosition(k.camera);
        camera.GetTransform().LookAt(k.player + glm::vec3(0, 1, 0));
        world.Tick(Dt);
        EXPECT_EQ(banner.IsEnabled(), k.banner);
        EXPECT_EQ(post.IsEnabled(), k.post);
        EXPECT_EQ(ahead.IsEnabled(), k.ahead);
    }
}

// The camera and the player stand still while a blocker moves with the object it hangs on, gets
// a bigger mesh, grows in place and comes back: each frame it hides or shows by where it stands
// and what it is now, never by what it was when last looked at.
TEST(ClearView, ABlockerThatMovesOrChangesItsMeshIsJudgedAsItIsNow) {
    World world;
    Object& camera = MainCamera(world);
    camera.GetTransform().SetPosition({0, 5, -8});
    camera.GetTransform().LookAt({0, 1, 0});
    Object& player = world.CreateObject("Player");
    Object& gate = world.CreateObject("Gate");
    Object& post = world.CreateObject("Post", &gate.GetTransform());
    post.GetTransform().SetLocalPosition({3, 1, -3});  // off to the side, out of the picture
    auto& renderer = post.AddComponent<Platform::MeshRenderer>();
    const auto small = std::make_shared<Platform::Mesh>(Platform::Primitives::Box());
    const auto wide = std::make_shared<Platform::Mesh>(Platform::Primitives::Box(glm::vec3(8, 1, 1)));
    renderer.mesh = small;
    auto& view = world.CreateObject("ClearView").AddComponent<ClearView>();
    view.target.Reset(&player.GetTransform());
    view.blockers = {Platform::Ref<Object>(gate)};
    view.margin = 0.1f;
    struct Step {
        const char* what;
        glm::vec3 gateAt;
        std::shared_ptr<Platform::Mesh> mesh;
        bool grown;  // the small mesh made wide in place
        bool shown;
    } steps[] = {
        {"out of the picture", {0, 0, 0}, small, false, true},
        {"still there", {0, 0, 0}, small, false, true},
        {"the gate moved it in front of the player", {-3, 0, 0}, small, false, false},
        {"moved back", {0, 0, 0}, small, false, true},
        {"a mesh wide enough to reach into the picture", {0, 0, 0}, wide, false, false},
        {"the small mesh again", {0, 0, 0}, small, false, true},
        {"the small mesh grown in place", {0, 0, 0}, small, true, false},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        gate.GetTransform().SetPosition(k.gateAt);
        renderer.mesh = k.mesh;
        if (k.grown) {
            small->EditData() = Platform::Primitives::Box(glm::vec3(8, 1, 1));
            small->Changed();
        }
        world.Tick(Dt);
        EXPECT_EQ(renderer.IsEnabled(), k.shown);
    }
}

// The win camera goes live only when the level is won, above every other camera.
TEST_F(Payoff, TheWinCameraTakesTheViewOnceTheLevelIsWon) {
    Build();
    auto& winCam = world.CreateObject("WinCam").AddComponent<Platform::VirtualCamera>();
    winCam.priority = 3;
    rig.cameras->winCam.Reset(&winCam);
    rig.cameras->winCamPriority = 60;
    rig.cameras->winBlendTime = 0.0f;
    auto& brain = rig.mainCam->GetObject().AddComponent<Platform::CameraBrain>();
    brain.blendTime = 1.2f;
    for (State s : {State::TaptoStart, State::Playing, State::Hitting}) {
        rig.level->levelState = s;
        Tick();
        EXPECT_EQ(winCam.priority, 3);
    }
    rig.level->levelState = State::Finished;
    Tick();
    EXPECT_EQ(winCam.priority, 60);
    EXPECT_EQ(brain.blendTime, 0.0f);  // a cut to the hero, not a sweep round them
    EXPECT_GT(winCam.priority, rig.punchFollowCam->priority);
    EXPECT_GT(winCam.priority, rig.hitCam->priority);
}

}  // namespace
}  // namespace Punchrun::Testing
