// The designer's checks on a level: a short sound level (tests/fixtures/levels/Short.json, made of
// the shipped prefabs) gets one mistake at a time, and each mistake must give exactly its one
// message, naming the file, the object and the field.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/LevelLayout.h"
#include "game/Registration.h"
#include "platform/io/Files.h"
#include "platform/scene/SceneBlueprint.h"
#include "platform/scene/ValidateContent.h"
#include "tests/support/TestSupport.h"

namespace {

using nlohmann::json;

// Every call parses the file afresh, so a test can edit its scene without touching another's.
// Malformed JSON throws and fails the test.
json Fixture() { return json::parse(TestSupport::ReadFile(TestSupport::FixturePath("levels/Short.json"))); }

// Returns a reference into `scene`, so assigning through it edits the scene itself; it holds until
// the objects array grows. The first object of that name wins.
json& Named(json& scene, const std::string& name) {
    for (auto& o : scene["objects"])
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("the fixture has no object " + name);
}

// nlohmann makes an object of a braced list whose elements are all pairs starting with a string,
// and an array of others, so {x, 0, z} becomes an array.
json Point(double x, double z) { return {{"position", {x, 0, z}}, {"normal", {0, 1, 0}}, {"size", 1}}; }

// The overrides sit on the scene's first object, so its place in the file matters. operator[] adds
// an absent key, which lets a test set an override the fixture lacks.
json& Overrides(json& scene) { return scene["objects"][0]["overrides"]; }

// Reads the scene from memory, then checks its layout; errors from reading are returned alone,
// since the blueprint is dereferenced only after a sound read. The path given here is the one that
// opens the messages.
std::vector<std::string> Check(const json& scene) {
    Punchrun::RegisterAllComponents();
    Platform::SceneReadOptions options;
    options.contentRoot = TestSupport::SourceRoot() + "/content";
    options.decodeAssets = false;
    auto read = Platform::ReadSceneText(scene.dump(), "scenes/Short.json", options);
    if (!read.Ok()) return Platform::ErrorTexts(read.errors);
    std::vector<Platform::ContentError> errors;
    Punchrun::CheckLevelLayout(*read.blueprint, errors);
    return Platform::ErrorTexts(errors);
}

// `make` edits a fresh fixture in place. `messages` is the whole expected list, compared for
// equality, so an extra message fails too.
struct Mistake {
    const char* what;
    std::function<void(json&)> make;
    std::vector<std::string> messages;
};

TEST(LevelChecks, TheSoundFixturePassesAndItsLayoutIsTheOneAuthored) {
    json scene = Fixture();
    EXPECT_EQ(Check(scene), std::vector<std::string>{});

    Punchrun::RegisterAllComponents();
    Platform::SceneReadOptions options;
    options.contentRoot = TestSupport::SourceRoot() + "/content";
    options.decodeAssets = false;
    auto read = Platform::ReadSceneText(scene.dump(), "scenes/Short.json", options);
    ASSERT_TRUE(read.Ok());
    const Punchrun::LevelLayout layout = Punchrun::ReadLevelLayout(*read.blueprint);
    ASSERT_TRUE(layout.isLevel);
    // Three points bending 2 units aside over 150: a little longer than 150.
    EXPECT_GT(layout.length, 150.0f);
    EXPECT_LT(layout.length, 151.0f);
    EXPECT_DOUBLE_EQ(layout.finish, 0.7);
    EXPECT_DOUBLE_EQ(layout.lastStretch, 0.74);
    // A hold from 0.70 to 0.74 of a 150-unit track is 6 units of stretch: 0.03 of the arm path.
    EXPECT_NEAR(layout.finalReach, layout.armLength * layout.length * 0.04f / 200.0f, 1e-3f);
    // The check above takes armLength from the layout and would hold for any value of it. This one
    // pins the result: 0.03 of the arm path is 4.5 units only if that path is about 150 long.
    EXPECT_NEAR(layout.finalReach, 4.5f, 0.05f);
    int finals = 0, enemies = 0, scenery = 0, coins = 0;
    for (const auto& item : layout.items) {
        finals += item.kind == Punchrun::LayoutKind::FinalEnemy;
        enemies += item.kind == Punchrun::LayoutKind::Enemy;
        scenery += item.kind == Punchrun::LayoutKind::Scenery;
        coins += item.kind == Punchrun::LayoutKind::Coin;
    }
    EXPECT_EQ(finals, 5);
    EXPECT_EQ(enemies, 1);
    EXPECT_EQ(scenery, 2);
    EXPECT_EQ(coins, 1);
}

TEST(LevelChecks, EachMistakeGivesItsOneMessage) {
    // One mistake must not set off a second complaint. A finish at 1.3 also lies past the mark at
    // 0.74, and a mark at -0.2 before the finish at 0.7, yet only the range message is expected.
    // The distances follow from the fixture: the mark at 0.74 of about 150 units is at 111, so an
    // enemy at z 125 is 14.0 past it. Changing the fixture's track can change these texts.
    const std::vector<Mistake> mistakes = {
        {"a final enemy beyond the full hold",
         [](json& s) { Named(s, "FinalEnemy5")["transform"]["position"] = {0.4, 0, 125}; },
         {"scenes/Short.json: FinalEnemy5.transform.position: a final enemy 14.0 units past the last-stretch "
          "mark is beyond the 4.5 units a full final hold reaches: no punch can fell it"}},
        {"an enemy far to the side",
         [](json& s) { Named(s, "Enemy")["transform"]["position"] = {9.5, 0, 40}; },
         {"scenes/Short.json: Enemy.transform.position: an enemy 7.3 units from the fist's path is out of reach: "
          "the fist passes within 1.5 of it and the body within 1.2 of the track"}},
        {"a coin beside the road",
         [](json& s) { Named(s, "Coin")["transform"]["position"] = {5.5, 0, 55}; },
         {"scenes/Short.json: Coin.transform.position: a coin 3.5 units from the track is out of reach: the "
          "body passes within 1.0"}},
        {"a money bag in the field",
         [](json& s) { Named(s, "Moneybag")["transform"]["position"] = {-6, 0, 70}; },
         {"scenes/Short.json: Moneybag.transform.position: a money bag 8.5 units from the fist's path is out of "
          "reach: the fist passes within 1.5 of it and the body within 1.1 of the track"}},
        {"a coin shower the player never comes near",
         [](json& s) { Named(s, "Shower")["transform"]["position"] = {9, 1.5, 30}; },
         {"scenes/Short.json: Shower.transform.position: a coin shower 7.9 units from the track is out of "
          "reach: it opens for a player within 5.0"}},
        {"a track of one point",
         [](json& s) { Overrides(s)["SplinePath"]["points"] = json::array({Point(0, 0)}); },
         {"scenes/Short.json: Run/SplinePath.points: a track needs at least two points, found 1"}},
        {"a track whose points coincide",
         [](json& s) {
             // Two points satisfy the minimum count, so the zero length is what gets reported.
             // They coincide away from the origin, at (3, 7).
             Overrides(s)["SplinePath"]["points"] =
                 json::array({Point(3, 7), Point(3, 7)});
         },
         {"scenes/Short.json: Run/SplinePath.points: the track has zero length: all its points stand at one "
          "place"}},
        {"a finish line past the end",
         [](json& s) { Overrides(s)["FinishLine/SplinePositioner"]["percent"] = 1.3; },
         {"scenes/Short.json: Run/FinishLine/SplinePositioner.percent: a percent of the path must be between 0 "
          "and 1, found 1.3"}},
        {"a last-stretch mark before the start",
         [](json& s) { Overrides(s)["LastStretch/SplinePositioner"]["percent"] = -0.2; },
         {"scenes/Short.json: Run/LastStretch/SplinePositioner.percent: a percent of the path must be between "
          "0 and 1, found -0.2"}},
        {"a player placed past the end",
         [](json& s) { Overrides(s)["Player/SplineFollower"] = {{"percent", 2}}; },
         {"scenes/Short.json: Run/Player/SplineFollower.percent: a percent of the path must be between 0 and 1, "
          "found 2"}},
        {"a last-stretch mark before the finish line",
         [](json& s) { Overrides(s)["LastStretch/SplinePositioner"]["percent"] = 0.65; },
         {"scenes/Short.json: Run/LastStretch/SplinePositioner.percent: the last-stretch mark (0.65) must come "
          "after the finish line (0.7): a final hold there changes nothing"}},
    };
    for (const auto& mistake : mistakes) {
        SCOPED_TRACE(mistake.what);
        json scene = Fixture();
        mistake.make(scene);
        EXPECT_EQ(Check(scene), mistake.messages);
    }
}

// The reach of the final hold follows the level's own finish line and mark, not a fixed
// distance: the same enemy is inside a long hold's reach and outside a short one's.
TEST(LevelChecks, TheFinalReachFollowsTheHoldTheLevelAllows) {
    struct Case {
        double finish, mark, enemyZ;
        bool inReach;
    };
    // The mark at 0.74 of about 150 units is 111 units along; the fist's radius and the enemy's
    // half-width add 1.5 to what the hold reaches.
    const std::vector<Case> cases = {
        {0.70, 0.74, 116.5, true},   // reach 4.5: 111 + 4.5 + 1.5 = 117
        {0.70, 0.74, 118.0, false},  // just past it
        {0.60, 0.74, 118.0, true},   // a hold from 0.60: 21 units of stretch, reach 15.75
        {0.73, 0.74, 116.5, false},  // a short hold reaches its minimum, 0.02 of the path: 3 units
    };
    // In the third case the limit is 111 + 15.75 + 1.5 = 128.25, well past 118. In the last, 0.01
    // of the track is 1.5 units of stretch, or about 1.1 of reach, so the minimum of 3 applies:
    // 111 + 3 + 1.5 = 115.5, short of 116.5.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "finish " << c.finish << ", mark " << c.mark << ", enemy at " << c.enemyZ);
        json scene = Fixture();
        Overrides(scene)["FinishLine/SplinePositioner"]["percent"] = c.finish;
        Overrides(scene)["LastStretch/SplinePositioner"]["percent"] = c.mark;
        Named(scene, "FinalEnemy5")["transform"]["position"] = {0.4, 0, c.enemyZ};
        const auto errors = Check(scene);
        // Any message counts as out of reach, whichever object it names. The conditional keeps
        // front() off an empty list.
        EXPECT_EQ(errors.empty(), c.inReach) << (errors.empty() ? "" : errors.front());
    }
}

// The binary runs the checks in --validate-content on the shipped content: a copy of it with one
// final enemy moved to the very end of Level01's track fails with that enemy's one message.
TEST(LevelChecksBinary, ValidateContentReportsAFinalEnemyOutOfReach) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    fs::copy(fs::path(TestSupport::SourceRoot()) / "content", dir.Path() / "content", fs::copy_options::recursive);
    const std::string file = (dir.Path() / "content" / "scenes" / "Level01.json").string();
    json scene = json::parse(TestSupport::ReadFile(file));
    const json end = scene["objects"][0]["overrides"]["SplinePath"]["points"].back()["position"];
    // Without this flag, a renamed enemy would leave the content unedited and show up only as an
    // unexpected exit code.
    bool moved = false;
    for (auto& o : scene["objects"])
        if (o.value("name", "") == "FinalEnemy5") {
            o["transform"]["position"] = end;
            moved = true;
        }
    ASSERT_TRUE(moved) << "Level01 has no FinalEnemy5";
    TestSupport::WriteFile(file, scene.dump(1));

    // The cd makes the relative `--content-dir content` mean the edited copy, and 2>&1 catches the
    // report on either output stream.
    auto run = [&] {
        std::string out;
        const std::string cmd = "cd '" + dir.Path().string() + "' && '" + PUNCHRUN_BINARY + "' --content-dir content --validate-content 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        size_t n;
        while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // The pipe is read to its end before pclose waits for the process. A failed popen gives
        // status -1, which is not a normal exit, so the code becomes -1, as after a signal.
        const int status = p ? pclose(p) : -1;
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
    };
    const auto [code, out] = run();
    EXPECT_EQ(code, 1) << out;
    const std::string prefix = "scenes/Level01.json: FinalEnemy5.transform.position: a final enemy ";
    // rfind from position 0 can match only at the start, so nothing may be printed ahead of the
    // message. The distances are left out of both checks because they depend on Level01's own
    // design.
    ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
    EXPECT_NE(out.find(" units a full final hold reaches: no punch can fell it\n"), std::string::npos) << out;
    // The first newline must be the last character. Empty output would pass here, as npos equals
    // size() - 1 when the size is 0, but the ASSERT on the prefix has already ruled that out.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "more than the one error:\n" << out;
}

}  // namespace
