// The built-in player against small levels made in code: it has to find the start control and
// the win screen's control through the UI, and win by punching what stands on the track, with
// real physics contacts between its fists, its body and the level.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/Autoplayer.h"
#include "game/Registration.h"
#include "platform/core/BoundMethod.h"
#include "platform/core/Screen.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "tests/gameplay/support/LevelFixture.h"

namespace Punchrun {
namespace {

using Testing::LevelOptions;
using Testing::LevelRig;

// Stands in for the win screen's hand-off, which would load the next scene: the test only
// needs to know that the control was clicked.
class NextProbe : public Platform::Component {
public:
    int clicks = 0;
    void NextLevel() { ++clicks; }
};

struct Controls {
    Platform::Button* start = nullptr;
    Platform::Button* next = nullptr;
    NextProbe* probe = nullptr;
};

Platform::Object& Control(Platform::World& world, const char* name, Platform::Object& parent,
                          glm::vec2 anchorMin, glm::vec2 anchorMax) {
    Platform::Object& o = world.CreateObject(name, &parent.GetTransform());
    auto& rect = o.AddComponent<Platform::RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.sizeDelta = {0.0f, 0.0f};
    o.AddComponent<Platform::Image>();
    return o;
}

// The level's screens as a scene has them: a tap-to-start control over the level (with a small
// control of another kind on top of it, which the player must not hit), and "NEXT" on the win
// screen. Real contact shapes on the body and the right fist.
void AddScreensAndShapes(Platform::World& world, LevelRig& r, Controls& c) {
    Platform::Object& startCanvas = world.CreateObject("StartCanvas");
    startCanvas.AddComponent<Platform::Canvas>().sortOrder = 5;
    Platform::Object& start = Control(world, "TapToStart", startCanvas, {0.0f, 0.0f}, {1.0f, 1.0f});
    c.start = &start.AddComponent<Platform::Button>();
    c.start->onClick.push_back({Platform::Ref<Platform::Component>(r.level), "StartTheGame"});
    Platform::Object& toggle = Control(world, "VibrationToggle", start, {0.4f, 0.4f}, {0.6f, 0.6f});
    toggle.AddComponent<Platform::Button>();

    Platform::Object& next = Control(world, "Next", *r.winCanvas, {0.3f, 0.1f}, {0.7f, 0.2f});
    c.next = &next.AddComponent<Platform::Button>();
    c.probe = &world.CreateObject("NextProbe").AddComponent<NextProbe>();
    c.next->onClick.push_back({Platform::Ref<Platform::Component>(c.probe), "NextLevel"});
    // Once started, the start screen goes, as the level's own start control does.
    c.start->AddListener([&startCanvas] { startCanvas.SetActive(false); });

    // Kinematic bodies, moved by the follower and the arm, so that they meet the level's
    // static shapes too.
    for (Platform::Object* o : {r.player.character, &r.player.rightEnd->GetObject()}) {
        auto& rb = o->AddComponent<Platform::Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
    }
    auto& body = r.player.character->AddComponent<Platform::BoxCollider>();
    body.size = {1.0f, 2.0f, 1.0f};
    body.isTrigger = true;
    auto& fist = r.player.rightEnd->GetObject().AddComponent<Platform::SphereCollider>();
    fist.radius = 0.6f;
    fist.isTrigger = true;
}

struct Outcome {
    bool won = false;
    double wonAt = 0.0;
    int nextClicks = 0;
    int32_t score = 0;
    int32_t multiply = 0;
    bool enemyHit = false, bagBurst = false, glassBroken = false;
    int finalEnemiesHit = 0;
    int bumps = 0;  // times the body ran into something
    bool stretchedInFinal = false;  // a press was taken past the finish line
    Autoplayer::Stats stats;
};

Outcome Play(const LevelOptions& options, Autoplayer::Tuning tuning = {}, int frames = 60 * 120,
             std::vector<std::string>* warnings = nullptr, std::string* stuck = nullptr) {
    Platform::Screen::SetSize(1080, 1920);
    RegisterAllComponents();
    Platform::MethodRegistry::Register<NextProbe, &NextProbe::NextLevel>("NextLevel");
    Testing::GameSession session;
    Platform::LogCapture log;
    Platform::World world;
    const float dt = 1.0f / 60.0f;
    world.SetFixedDeltaTime(dt);
    Controls c;
    LevelOptions o = options;
    o.extra = [&c](Platform::World& w, LevelRig& r) { AddScreensAndShapes(w, r, c); };
    LevelRig r = Testing::BuildLevel(world, o);
    auto player = std::make_shared<Autoplayer>(world, tuning);
    r.input->SetPointerSource(player);

    // The bag and the box remove themselves a while after they burst or break: watch them live.
    Platform::Ref<MoneybagHandler> bag(r.moneybag.bag);
    Platform::Ref<CoinInTheGlass> glass(r.glassBox.glass);
    Outcome out;
    bool bumped = false;
    for (int frame = 0; frame < frames && c.probe->clicks == 0; ++frame) {
        world.Tick(dt);
        if (r.player.player->bumped && !bumped) ++out.bumps;
        bumped = r.player.player->bumped;
        if (r.level->levelState == LevelManager::LevelState::Hitting && r.player.player->stretch)
            out.stretchedInFinal = true;
        if (bag && bag->hit) out.bagBurst = true;
        if (glass && glass->coinEnabled) out.glassBroken = true;
        if (!out.won && r.winCanvas->ActiveInHierarchy()) {
            out.won = true;
            out.wonAt = world.Time().time;
        }
    }
    out.nextClicks = c.probe->clicks;
    out.score = r.level->score;
    out.multiply = r.level->multiply;
    out.enemyHit = r.enemy.enemy->hit;
    for (const auto& e : r.finalEnemies) out.finalEnemiesHit += e.enemy->hit ? 1 : 0;
    out.stats = player->GetStats();
    if (warnings) *warnings = log.Warnings();
    if (stuck) *stuck = player->Stuck();
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    return out;
}

struct Case {
    const char* name;
    LevelOptions options;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AutoplayerWins : public ::testing::TestWithParam<Case> {};

TEST_P(AutoplayerWins, PunchesWhatStandsOnTheTrackAndTapsThroughTheScreens) {
    Outcome out = Play(GetParam().options);
    EXPECT_EQ(out.stats.starts, 1);
    ASSERT_TRUE(out.won) << "punches " << out.stats.punches << ", enemy hit " << out.enemyHit << ", bag "
                         << out.bagBurst << ", glass " << out.glassBroken << ", finals "
                         << out.finalEnemiesHit;
    EXPECT_EQ(out.nextClicks, 1);
    EXPECT_EQ(out.stats.nexts, 1);
    // Everything on the way was punched, not walked into (walking into the enemy or the glass
    // box bumps the character and leaves them standing).
    EXPECT_TRUE(out.enemyHit);
    EXPECT_TRUE(out.bagBurst);
    EXPECT_EQ(out.bumps, 0);
    // A pass-through box opens by itself; any other must be broken by a punch.
    if (!GetParam().options.glassBoxThrough) {
        EXPECT_TRUE(out.glassBroken);
    }
    EXPECT_GE(out.stats.punches, 1);
    // The final punch took at least one final enemy, and the counted coins include the bonus.
    EXPECT_GE(out.finalEnemiesHit, 1);
    EXPECT_EQ(out.multiply, 1 + out.finalEnemiesHit);
    EXPECT_GE(out.score, 1);
}

LevelOptions Long(float length) {
    LevelOptions o;
    o.trackLength = length;
    return o;
}

LevelOptions Grouped() {
    // An enemy, a money bag and a glass box close together: one stretch, one punch for all.
    LevelOptions o;
    o.trackLength = 150.0f;
    o.enemyPercent = 0.40;
    o.moneybagPercent = 0.42;
    o.glassBoxPercent = 0.44;
    o.coinPercent = 0.3;
    return o;
}

LevelOptions PassThroughGlass() {
    LevelOptions o = Long(200.0f);
    o.glassBoxThrough = true;
    return o;
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoplayerWins,
                         ::testing::Values(Case{"Short", Long(100.0f)}, Case{"AtTheFinalRule", Long(300.0f)},
                                           Case{"Grouped", Grouped()},
                                           Case{"PassThroughGlass", PassThroughGlass()}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a 500-unit track the punch's reach and speed have grown with the track: the fist moves
// over 8 units a frame, further than any target is deep, and on this level it passes the glass
// box's top edge, where it reaches less far into the box than its radius. Every target is still
// punched, none is walked into: the physics sweeps the fist between two steps, and the player
// knows where its fist can touch.
TEST(AutoplayerLongTrack, PunchesEverythingOnAFiveHundredUnitTrack) {
    Outcome out = Play(Long(500.0f));
    EXPECT_TRUE(out.won);
    EXPECT_TRUE(out.enemyHit);
    EXPECT_TRUE(out.bagBurst);
    EXPECT_TRUE(out.glassBroken);
    EXPECT_EQ(out.bumps, 0);
}

// Past the finish line the game throws the last punch by itself at the last-stretch mark, and from
// there it reaches only 0.02 of the arm path (3 units here). A stretch held from the finish line
// and lifted just short of the mark reaches 150 x 0.1 / 200 of it past the mark (11 units).
TEST(AutoplayerFinal, AWellTimedFinalStretchFellsTheWholeRowAHastyOneAndNoPressOnlyTheNearest) {
    LevelOptions o;
    o.trackLength = 150.0f;
    o.finishPercent = 0.8;
    o.lastStretchPercent = 0.9;
    o.finalEnemyPercents = {0.91, 0.935, 0.95, 0.965};
    // A lift 1.5 s early (5 units at the stretch's walking speed) takes 0.035 off the span and
    // the walk: the punch reaches 0.914, the first enemy and not the second.
    struct Case {
        const char* name;
        Autoplayer::FinalPolicy policy;
        float lead;
        int felled;
        bool pressed;
    } cases[] = {{"well timed", Autoplayer::FinalPolicy::Best, 0.0f, 4, true},
                 {"hasty", Autoplayer::FinalPolicy::Best, 1.5f, 1, true},
                 {"no press", Autoplayer::FinalPolicy::None, 0.0f, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Autoplayer::Tuning tuning;
        tuning.finalPolicy = c.policy;
        tuning.finalLiftLead = c.lead;
        Outcome out = Play(o, tuning);
        ASSERT_TRUE(out.won);
        EXPECT_EQ(out.bumps, 0);
        EXPECT_EQ(out.stretchedInFinal, c.pressed);
        EXPECT_EQ(out.finalEnemiesHit, c.felled);
        EXPECT_EQ(out.multiply, 1 + c.felled);
    }
}

TEST(AutoplayerFinal, PolicyNamesAreTheCommandLinesOwn) {
    EXPECT_EQ(Autoplayer::FinalPolicyNamed("best"), Autoplayer::FinalPolicy::Best);
    EXPECT_EQ(Autoplayer::FinalPolicyNamed("none"), Autoplayer::FinalPolicy::None);
    EXPECT_EQ(Autoplayer::FinalPolicyNamed("None"), std::nullopt);
    EXPECT_EQ(Autoplayer::FinalPolicyNamed(""), std::nullopt);
}

TEST(AutoplayerStuck, SaysOnceWhereALevelOverstaysItsBoundAndWhatItWasDoing) {
    // A bound far shorter than the level: the warning comes while it is still being played.
    Autoplayer::Tuning tuning;
    tuning.stuckAfter = 3.0f;
    tuning.stuckPace = 0.0f;  // nothing added for the track's length
    std::vector<std::string> warnings;
    std::string stuck;
    Outcome out = Play(Long(300.0f), tuning, 60 * 6, &warnings, &stuck);
    EXPECT_FALSE(out.won);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front(), stuck);
    EXPECT_NE(stuck.find("not won after 3 s simulated"), std::string::npos) << stuck;
    EXPECT_NE(stuck.find("phase playing"), std::string::npos) << stuck;
    EXPECT_NE(stuck.find("of 300.0 track units"), std::string::npos) << stuck;
    EXPECT_NE(stuck.find("doing: "), std::string::npos) << stuck;
}

// The bound grows with the track: the same short bound on the same level, with the track's
// length allowed at the default pace, stays quiet through the frames that made it speak above.
TEST(AutoplayerStuck, ALongerTrackGetsItsLengthOnTopOfTheBound) {
    Autoplayer::Tuning tuning;
    tuning.stuckAfter = 3.0f;
    std::vector<std::string> warnings;
    std::string stuck;
    Outcome out = Play(Long(300.0f), tuning, 60 * 6, &warnings, &stuck);
    EXPECT_FALSE(out.won);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(stuck.empty()) << stuck;
}

}  // namespace
}  // namespace Punchrun
