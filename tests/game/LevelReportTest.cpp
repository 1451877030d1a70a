// The level report: the release window read from runs moved early and late, the map drawn from a
// level's layout, and the binary's table and maps.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/LevelLayout.h"
#include "game/LevelMap.h"
#include "game/LevelReport.h"
#include "game/Registration.h"
#include "platform/io/Resources.h"
#include "platform/scene/SceneBlueprint.h"
#include "platform/ui/Font.h"
#include "tests/support/TestSupport.h"

namespace Punchrun {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

LevelRunFigures Figures(int taken, int bumps, bool won = true) {
    LevelRunFigures f;
    f.won = won;
    f.coinsTaken = taken;
    f.bumps = bumps;
    return f;
}

TEST(LevelReport, TheReleaseWindowRunsOutwardsToTheFirstShiftThatDoesWorse) {
    using Shifted = std::map<int, std::optional<LevelRunFigures>>;
    // Keys of `shifted` are frames off the best release, negative for earlier; nullopt is a run
    // that failed. `early` and `late` are both counted as positive distances.
    struct Case {
        const char* what;
        LevelRunFigures best;
        Shifted shifted;
        int early, late;
        std::optional<int> frames;
    };
    // The window starts at the best release and grows while the runs are won with at least the
    // best play's coins and no more bumps; frames is early + late + 1. In the first case shift -1
    // takes 15 coins against 20 and ends the early side, although -2 is good. On the late side 1,
    // 2 and 4 pass, the untried 3 is stepped over and 6 falls short: 0 + 4 + 1 = 5.
    const std::vector<Case> cases = {
        {"a frame early misses, four late are fine", Figures(20, 0),
         {{-1, Figures(15, 1)}, {-2, Figures(20, 0)}, {1, Figures(20, 0)}, {2, Figures(20, 0)}, {4, Figures(20, 0)}, {6, Figures(18, 0)}},
         0, 4, 5},
        {"more coins still counts as good, a bump does not", Figures(20, 0),
         {{-1, Figures(24, 0)}, {-2, Figures(24, 1)}, {1, Figures(21, 0)}, {2, Figures(20, 1)}},
         1, 1, 3},
        {"a run that failed ends the window", Figures(20, 0), {{-1, std::nullopt}, {1, Figures(20, 0)}, {2, std::nullopt}, {3, Figures(20, 0)}},
         0, 1, 2},
        {"a run that was not won ends it too", Figures(20, 0), {{1, Figures(20, 0, false)}}, 0, 0, 1},
        {"a best play that lost has no window", Figures(20, 0, false), {{1, Figures(20, 0)}}, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReleaseWindowResult r = ReleaseWindow(c.best, c.shifted);
        EXPECT_EQ(r.frames, c.frames);
        if (c.frames) {
            EXPECT_EQ(r.early, c.early);
            EXPECT_EQ(r.late, c.late);
        }
    }
}

// Pixels of one colour the map uses for one thing, below the header and its legend (which show
// every colour once).
constexpr int BelowTheHeader = 230;

long Count(const MapCanvas& map, uint8_t r, uint8_t g, uint8_t b) {
    long n = 0;
    const auto& image = map.Image();
    for (int y = BelowTheHeader; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.Pixel(x, y);
            // The three channels share one allowance of 6: (240, 90, 40) against (242, 89, 38)
            // differs by 2 + 1 + 2 = 5 and counts. The bytes are promoted to int, so the
            // subtraction does not wrap.
            n += std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) <= 6;
        }
    return n;
}

// Draws from the layout without running CheckLevelLayout, so a level with things out of reach
// still gets its map. `edit` must leave a scene that reads: gtest's ASSERT macros need a void
// function, so the checks here record a failure without returning.
MapCanvas DrawFixture(const std::function<void(json&)>& edit) {
    RegisterAllComponents();
    json scene = json::parse(TestSupport::ReadFile(TestSupport::FixturePath("levels/Short.json")));
    edit(scene);
    Platform::SceneReadOptions options;
    options.contentRoot = TestSupport::SourceRoot() + "/content";
    options.decodeAssets = false;
    auto read = Platform::ReadSceneText(scene.dump(), "scenes/Short.json", options);
    EXPECT_TRUE(read.Ok());
    Platform::Resources::SetContentRoot(TestSupport::SourceRoot() + "/content");
    const auto font = Platform::Font::Default();
    EXPECT_NE(font, nullptr);
    return DrawLevelMap(ReadLevelLayout(*read.blueprint), "Short", *font);
}

TEST(LevelReport, TheMapDrawsEveryKindAndCrossesOutWhatIsOutOfReach) {
    const MapCanvas sound = DrawFixture([](json&) {});
    // The map's own colours, each drawn solid at the centre of its marker.
    struct Colour {
        const char* what;
        uint8_t r, g, b;
    };
    const std::vector<Colour> colours = {
        {"enemy", 242, 89, 38},     {"final enemy", 166, 0, 13}, {"money bag", 204, 140, 51},
        {"glass box", 115, 230, 255}, {"coin", 255, 217, 0},     {"final hold reach", 255, 153, 26},
        {"road", 237, 224, 179},
    };
    for (const auto& c : colours) EXPECT_GT(Count(sound, c.r, c.g, c.b), 4) << c.what << " is not on the map";
    EXPECT_EQ(Count(sound, 255, 26, 230), 0) << "a sound level has nothing crossed out";

    // A coin beside the road and a final enemy past the hold's reach get a cross each.
    const MapCanvas broken = DrawFixture([](json& s) {
        for (auto& o : s["objects"]) {
            if (o.value("name", "") == "Coin") o["transform"]["position"] = {6.5, 0, 55};
            // z 135 is 24 units past the mark at about 111, while a full hold with the sizes of
            // fist and enemy covers about 6.
            if (o.value("name", "") == "FinalEnemy5") o["transform"]["position"] = {0.4, 0, 135};
        }
    });
    // The count is the total for both crosses, so it asks for more than 20 pixels apiece on
    // average.
    EXPECT_GT(Count(broken, 255, 26, 230), 2 * 20);
}

struct Output {
    int code = -1;
    std::string text;
};

// `args` goes to the shell as it stands, so callers quote their own values. The code is -1 when
// popen fails or the process ends by a signal.
Output Punchrun(const std::string& args) {
    Output out;
    const std::string command = std::string("'") + PUNCHRUN_BINARY + "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.text.append(buf, n);
    const int status = pclose(p);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(LevelReportBinary, ALevelNotInTheCatalogueIsRefusedByName) {
    // Numbers start at 1, the tutorial, so 0 lies just below the range and 14 just past thirteen
    // levels; a fourteenth level would make that value valid. The quotes keep the empty value an
    // argument of its own.
    for (const char* bad : {"14", "0", "two", ""}) {
        SCOPED_TRACE(bad);
        const Output r = Punchrun(std::string("--level-report '") + bad + "'");
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.text.find("--level-report"), std::string::npos) << r.text;
    }
}

TEST(LevelReportBinary, TheTutorialGetsItsRowAndItsMap) {
    TestSupport::TempDir dir;
    // The maps directory is not created here, so the command has to make it.
    const Output r = Punchrun("--level-report 1 --report-dir '" + (dir / "maps") + "'");
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_NE(r.text.find("| best"), std::string::npos) << r.text;
    // The leading newline ties the match to the start of a line, where the level's row begins.
    EXPECT_NE(r.text.find("\n1   Tutorial"), std::string::npos) << r.text;
    // The tutorial has no final row: its final hold cannot change anything, and no note says so.
    EXPECT_EQ(r.text.find("changes nothing"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("failed"), std::string::npos) << r.text;
    EXPECT_TRUE(fs::exists(dir.Path() / "maps" / "level-Tutorial.png"));
    EXPECT_FALSE(fs::exists(dir.Path() / "maps" / "level-all.png"));
}

}  // namespace
}  // namespace Punchrun
