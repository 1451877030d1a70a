// The shipped game played through by the built-in player, in this process, without a window
// and at a fixed frame time: from the splash scene through the tutorial and every regular level
// in the catalogue, and the binary doing the same from the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/Autoplayer.h"
#include "game/Game.h"
#include "gameplay/EnemyManager.h"
#include "gameplay/LevelManager.h"
#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Resources.h"
#include "platform/scene/ProximityTrigger.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "template/Game.h"
#include "tests/support/TestSupport.h"
#include "tutorial/TutorialManager.h"

namespace Punchrun {
namespace {

constexpr double FixedDt = 0.0166667;
// Simulated seconds one level may take from its scene coming alive to its win screen (the
// longest level takes about 100).
constexpr double LevelBound = 180.0;
// Simulated seconds the way into a level may take: the splash and loading scenes before the
// first one, the win screen and the loading scene between two. As in the binary with a fixed
// frame time, each load is ready in the frame that starts it, so this is the screens' own time
// (a few seconds) whatever the build's speed.
constexpr double LoadBound = 60.0;

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

// The catalogue's scene names, in order, when every one of them has a scene file in the build
// list; empty while the content is not all there yet.
std::vector<std::string> PlayableCatalogue() {
    const std::string content = TestSupport::SourceRoot() + "/content";
    const nlohmann::json catalogue = ReadJson(content + "/Resources/SceneData.json");
    const nlohmann::json build = ReadJson(content + "/scenes.json");
    if (catalogue.is_discarded() || build.is_discarded()) return {};
    std::set<std::string> files;
    for (const auto& s : build.value("scenes", nlohmann::json::array()))
        if (std::filesystem::exists(content + "/" + s.value("file", ""))) files.insert(s.value("name", ""));
    std::vector<std::string> names;
    for (const auto& s : catalogue.value("Scenes", nlohmann::json::array())) {
        const std::string name = s.value("SceneName", "");
        if (!files.count(name)) return {};
        names.push_back(name);
    }
    return names;
}

struct LevelRecord {
    std::string scene;
    double aliveAt = 0.0;
    double wonAt = -1.0;  // win screen first shown
    int32_t score = 0;    // as the level was left
    int32_t multiply = 0;
    bool tutorial = false;  // the level ran the tutorial's lessons
    // At the win screen: triggers along the track the player never came near, and whether the
    // start control was still up after the start.
    int unfiredTriggers = 0;
    bool startControlAfterStart = false;
    // At the win screen: the row of final enemies ("FinalEnemy…"), and how many still stand.
    int finals = 0;
    int finalsStanding = 0;
};

// The game binary with `args`, its stdout and stderr together into `out`; its exit code.
int RunBinary(const std::string& args, std::string& out) {
    FILE* p = popen((std::string("'") + PUNCHRUN_BINARY + "' " + args + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a start control (a button that calls StartTheGame) is still up.
bool StartControlShown(const Platform::World& world) {
    for (const Platform::Button* b : world.FindAll<Platform::Button>())
        for (const Platform::MethodBinding& call : b->onClick)
            if (call.method == "StartTheGame") return true;
    return false;
}

TEST(Playthrough, TheAutoplayerWinsTheTutorialAndEveryLevelInOneRun) {
    const std::vector<std::string> catalogue = PlayableCatalogue();
    if (catalogue.size() < 2) GTEST_SKIP() << "the catalogue's levels are not all in content/ yet";

    TestSupport::TempDir data;
    Platform::Resources::SetContentRoot(TestSupport::SourceRoot() + "/content");
    Platform::Resources::ClearCache();
    Platform::DataDirectory::Set(data.Path().string());
    Platform::Screen::SetSize(540, 960);
    Tarnwell::Template::Game::ResetForTests();
    Platform::LogCapture log;

    std::vector<LevelRecord> levels;
    int exitCode = -1;
    std::string stuck;
    {
        Platform::World world;
        world.SetFixedDeltaTime(static_cast<float>(FixedDt));
        Platform::InputSystem& input = world.AddSystem<Platform::InputSystem>(Platform::Slots::Input);
        input.SetWindowSize(540, 960);
        Platform::AppOptions options;
        options.noRender = true;
        options.autoplay = true;
        options.fixedDt = FixedDt;
        options.levels = static_cast<int>(catalogue.size());
        Platform::AppContext app{world, input, options, nullptr};
        Platform::SceneManager::SetLoadsFinishInTheirFrame(true);
        struct Restore {
            ~Restore() { Platform::SceneManager::SetLoadsFinishInTheirFrame(false); }
        } restore;
        ASSERT_TRUE(StartGame(app));
        const Autoplayer* player = RunningAutoplayer();
        ASSERT_NE(player, nullptr);

        // Each stretch of the run has its own bound: the way into a level, then the level itself
        // up to its win screen. A run that overstays one stops there with where it stood.
        const void* current = nullptr;
        bool won = false;
        double since = 0.0;
        while (stuck.empty()) {
            world.Tick(static_cast<float>(FixedDt));
            const double now = world.Time().time;
            if (LevelManager* level = LevelManager::Instance.TryGet()) {
                if (level != current) {
                    current = level;
                    won = false;
                    since = now;
                    levels.push_back({world.ActiveScene().name, now});
                }
                LevelRecord& r = levels.back();
                if (level->levelState != LevelManager::LevelState::TaptoStart && StartControlShown(world))
                    r.startControlAfterStart = true;
                if (r.wonAt < 0.0 && level->winCanvas && level->winCanvas->ActiveInHierarchy()) {
                    r.wonAt = now;
                    won = true;
                    since = now;
                    for (const Platform::ProximityTrigger* t :
                         world.FindAll<Platform::ProximityTrigger>(true))
                        r.unfiredTriggers += t->Fired() ? 0 : 1;
                    for (const EnemyManager* e : world.FindAll<EnemyManager>(true)) {
                        if (e->GetObject().Name().rfind("FinalEnemy", 0) != 0) continue;
                        ++r.finals;
                        r.finalsStanding += e->hit ? 0 : 1;
                    }
                }
                r.score = level->score;
                r.multiply = level->multiply;
                if (TutorialManager::Instance) r.tutorial = true;
            }
            if (auto code = GameDone(app)) {
                exitCode = *code;
                // The run gives up by itself on a level it cannot win.
                if (!player->Stuck().empty()) stuck = player->Stuck();
                break;
            }
            const bool playing = current && !won;
            if (now - since > (playing ? LevelBound : LoadBound)) {
                const std::string next = levels.size() < catalogue.size() ? catalogue[levels.size()] : "?";
                stuck = (playing ? "" : "on the way to '" + next + "': ") + player->Describe(now - since);
            }
        }
        StopGame();
    }
    Tarnwell::Template::Game::ResetForTests();
    Platform::DataDirectory::Reset();

    EXPECT_TRUE(stuck.empty()) << stuck;
    EXPECT_EQ(exitCode, 0) << "the run did not win all " << catalogue.size() << " levels";
    EXPECT_EQ(levels.size(), catalogue.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelRecord& r = levels[i];
        SCOPED_TRACE(r.scene);
        EXPECT_EQ(r.scene, catalogue[i]);
        if (r.wonAt < 0.0) {
            ADD_FAILURE() << "no win screen";
            continue;
        }
        EXPECT_LE(r.wonAt - r.aliveAt, LevelBound);
        EXPECT_GE(r.score, 1);
        // Every box and coin shower along the track opened or flew as the player came by, and
        // the tap that started the level took its control away.
        EXPECT_EQ(r.unfiredTriggers, 0);
        EXPECT_FALSE(r.startControlAfterStart);
        // The tutorial ends at its finish line, before any final punch: only the regular levels
        // have final enemies to raise the multiplier.
        if (r.tutorial) {
            EXPECT_GE(r.multiply, 1);
        } else {
            EXPECT_GT(r.multiply, 1);
            // The whole row stands within the reach of a final punch held from the finish line:
            // a good player fells every one.
            EXPECT_GE(r.finals, 5);
            EXPECT_EQ(r.finalsStanding, 0) << "of " << r.finals << " final enemies";
        }
        std::printf("[ level    ] %-10s won after %6.1f s simulated, %4d coins, multiplier %d\n",
                    r.scene.c_str(), r.wonAt - r.aliveAt, r.score, r.multiply);
    }
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

TEST(Playthrough, TheBinaryPlaysThirteenLevelsAndSavesTheFourteenth) {
    const std::vector<std::string> catalogue = PlayableCatalogue();
    if (catalogue.size() < 13) GTEST_SKIP() << "the catalogue's thirteen levels are not all in content/ yet";
    TestSupport::TempDir dir;
    const std::string data = dir.Path().string();
    auto run = RunBinary;
    // The run gives up by itself on a level it cannot win (and says which, and what the player
    // was doing), counting from the first level's start; the frame bound stops a run that never
    // gets there, or that the player's own watch would not stop.
    const int frameBound = static_cast<int>((LoadBound + 13 * LevelBound) / FixedDt);
    std::string out;
    const int code = run("--no-render --autoplay --levels 13 --fixed-dt 0.0166667 --frames " +
                             std::to_string(frameBound) + " --data-dir '" + data + "'",
                         out);
    std::string said;
    if (const size_t at = out.find("punchrun: autoplay:"); at != std::string::npos)
        said = out.substr(at, out.find('\n', at) - at);
    ASSERT_EQ(code, 0) << (said.empty() ? out.substr(out.size() > 4000 ? out.size() - 4000 : 0) : said);
    const nlohmann::json player = ReadJson(data + "/Player.json");
    ASSERT_FALSE(player.is_discarded()) << "no readable Player.json";
    // --frames also ends a run with 0: the saved level says how far it got.
    EXPECT_EQ(player["gameData"]["level"].get<int>(), 14)
        << "stopped by the frame bound in '"
        << catalogue[std::min<size_t>(player["gameData"]["level"].get<int>() - 1, catalogue.size() - 1)]
        << "'";

    std::string analytics;
    ASSERT_EQ(run("--data-dir '" + data + "' --export-analytics", analytics), 0) << analytics;
    int finished = 0;
    for (size_t at = analytics.find("GameFinished"); at != std::string::npos;
         at = analytics.find("GameFinished", at + 1))
        ++finished;
    EXPECT_EQ(finished, 13) << analytics;
}

// What the built-in player's line says of a level it won.
struct WinLine {
    std::string scene;
    double seconds = -1.0;
    int punches = -1, multiplier = -1, coins = -1;
};

std::optional<WinLine> ReadWinLine(const std::string& out) {
    const size_t at = out.find("autoplay: level '");
    if (at == std::string::npos) return std::nullopt;
    const size_t nameAt = at + 17, nameEnd = out.find('\'', nameAt);
    if (nameEnd == std::string::npos) return std::nullopt;
    WinLine w;
    w.scene = out.substr(nameAt, nameEnd - nameAt);
    if (std::sscanf(out.c_str() + nameEnd, "' won after %lf s simulated, %d punches, multiplier %d, %d coins",
                    &w.seconds, &w.punches, &w.multiplier, &w.coins) != 4)
        return std::nullopt;
    return w;
}

TEST(Playthrough, TheWinLineSaysTheLevelTheWalkTheMultiplierAndTheCoins) {
    struct Case {
        const char* text;
        bool reads;
        int multiplier, coins;
    } cases[] = {
        {"punchrun: autoplay: level 'Level01' won after 20.5 s simulated, 2 punches, multiplier 5, 54 coins\n",
         true, 5, 54},
        {"autoplay: level 'Level12' won after 31.6 s simulated, 7 punches, multiplier 10, 370 coins", true, 10, 370},
        // The line as it was before it said what the final punch made of the walk.
        {"autoplay: level 'Level01' won after 20.5 s simulated, 2 punches\n", false, 0, 0},
        {"autoplay: level 'Level01", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<WinLine> w = ReadWinLine(c.text);
        ASSERT_EQ(w.has_value(), c.reads);
        if (!w) continue;
        EXPECT_EQ(w->multiplier, c.multiplier);
        EXPECT_EQ(w->coins, c.coins);
        EXPECT_GT(w->seconds, 0.0);
    }
}

// Every regular level played by the binary twice from the same start: once with the best final
// play, a stretch held from the finish line and lifted just short of the last-stretch mark, and
// once never pressing past the finish line. The final row stands so that only the held stretch
// fells all of it: the best play ends with a higher multiplier and more coins, on every level.
// The walk itself (the same in both up to the finish line) takes 25 to 45 simulated seconds.
TEST(Playthrough, EveryLevelRewardsAWellTimedFinalStretch) {
    const std::vector<std::string> catalogue = PlayableCatalogue();
    if (catalogue.size() < 2) GTEST_SKIP() << "the catalogue's levels are not all in content/ yet";
    const nlohmann::json scenes =
        ReadJson(TestSupport::SourceRoot() + "/content/Resources/SceneData.json").value("Scenes", nlohmann::json::array());
    struct Run {
        std::string scene, policy;
        int levelNumber = 0;
        int code = -1;
        std::string out;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        if (i < scenes.size() && scenes[i].value("SceneType", 0) != 0) continue;
        for (const char* policy : {"best", "none"}) runs.push_back({catalogue[i], policy, static_cast<int>(i) + 1});
    }
    ASSERT_FALSE(runs.empty());

    // Each run is a process of its own with its own data directory, a few at a time.
    TestSupport::TempDir dir;
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < runs.size(); i = next++) {
            Run& r = runs[i];
            const std::string data = (dir.Path() / (r.scene + "-" + r.policy)).string();
            const int frameBound = static_cast<int>((LoadBound + LevelBound) / FixedDt);
            r.code = RunBinary("--no-render --fixed-dt 0.0166667 --level " + std::to_string(r.levelNumber) +
                                   " --levels 1 --autoplay-final " + r.policy + " --frames " +
                                   std::to_string(frameBound) + " --data-dir '" + data + "'",
                               r.out);
        }
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();

    for (size_t i = 0; i + 1 < runs.size(); i += 2) {
        const Run& best = runs[i];
        const Run& none = runs[i + 1];
        SCOPED_TRACE(best.scene);
        const std::optional<WinLine> b = ReadWinLine(best.out), n = ReadWinLine(none.out);
        ASSERT_EQ(best.code, 0) << best.out.substr(best.out.size() > 2000 ? best.out.size() - 2000 : 0);
        ASSERT_EQ(none.code, 0) << none.out.substr(none.out.size() > 2000 ? none.out.size() - 2000 : 0);
        ASSERT_TRUE(b && n) << "no win line:\n" << best.out << none.out;
        EXPECT_EQ(b->scene, best.scene);
        EXPECT_EQ(n->scene, none.scene);
        EXPECT_GT(b->multiplier, n->multiplier);
        EXPECT_GT(b->coins, n->coins);
        EXPECT_GE(n->multiplier, 1);
        EXPECT_GE(b->seconds, 25.0);
        EXPECT_LE(b->seconds, 45.0);
        // Up to the finish line the two play alike.
        EXPECT_EQ(b->punches, n->punches);
        std::printf("[ level    ] %-10s walk %5.1f s; best: multiplier %2d, %4d coins; no final press: "
                    "multiplier %2d, %4d coins\n",
                    best.scene.c_str(), b->seconds, b->multiplier, b->coins, n->multiplier, n->coins);
    }
}

}  // namespace
}  // namespace Punchrun
