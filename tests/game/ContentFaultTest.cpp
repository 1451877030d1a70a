// Broken or missing content must stop the game at start-up with a message that names the file,
// never crash it. Each case runs the real binary in a folder of its own holding a copy of the
// shipped content with one fault in it, given to the game with --content-dir (the shipped
// content otherwise).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
    bool exited = false;  // ended by exit(), not by a signal
    int code = -1;
    std::string out;  // stdout and stderr together
};

GameRun Punchrun(const TestSupport::TempDir& dir, const std::string& args) {
    const std::string content = fs::exists(dir.Path() / "content") ? "--content-dir content " : "";
    std::string cmd = "cd '" + dir.Path().string() + "' && '" + PUNCHRUN_BINARY + "' " + content + args + " 2>&1";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
    return r;
}

struct ContentFault {
    const char* what;
    std::function<void(const fs::path& content)> damage;
    const char* named;  // the file the message must name
};

void Write(const fs::path& file, const std::string& text) {
    TestSupport::WriteFile(file.string(), text);
}

// Runs the game on content with the fault for long enough to open its first scene, and checks
// that it stopped with an exit code and a message naming the file, and no sanitizer report.
void ExpectStartUpStops(const ContentFault& fault) {
    SCOPED_TRACE(fault.what);
    TestSupport::TempDir dir;
    fs::copy(fs::path(TestSupport::SourceRoot()) / "content", dir.Path() / "content", fs::copy_options::recursive);
    fault.damage(dir.Path() / "content");
    GameRun r = Punchrun(dir, "--headless --frames 60 --data-dir '" + (dir / "data") + "'");
    EXPECT_TRUE(r.exited) << r.out;
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(fault.named), std::string::npos) << r.out;
    for (const char* crash : {"AddressSanitizer", "runtime error", "terminate called", "LeakSanitizer"})
        EXPECT_EQ(r.out.find(crash), std::string::npos) << r.out;
}

TEST(ContentFaults, BrokenBuildListOrFirstSceneStopsStartUpNamingTheFile) {
    const ContentFault faults[] = {
        {"build list not JSON", [](const fs::path& c) { Write(c / "scenes.json", "{ \"scenes\": [ "); }, "scenes.json"},
        {"build list missing", [](const fs::path& c) { fs::remove(c / "scenes.json"); }, "scenes.json"},
        {"first scene not JSON",
         [](const fs::path& c) { Write(c / "scenes" / "Splash.json", "{ \"objects\": [ { \"name\": "); },
         "scenes/Splash.json"},
        {"first scene names an unknown component",
         [](const fs::path& c) {
             Write(c / "scenes" / "Splash.json", R"({ "objects": [ { "name": "S", "components": [ { "type": "NoSuchThing" } ] } ] })");
         },
         "scenes/Splash.json"},
    };
    for (const auto& fault : faults) ExpectStartUpStops(fault);
}

// Any listed scene missing or broken, or a broken catalogue, stops start-up before the first
// scene loads: a run must not die in the middle of a level it could have refused at once.
TEST(ContentFaults, AnyListedSceneMissingOrBrokenStopsStartUpNamingTheFile) {
    const ContentFault faults[] = {
        {"first scene missing", [](const fs::path& c) { fs::remove(c / "scenes" / "Splash.json"); }, "scenes/Splash.json"},
        {"later scene missing", [](const fs::path& c) { fs::remove(c / "scenes" / "Level01.json"); },
         "scenes/Level01.json"},
        {"later scene broken", [](const fs::path& c) { Write(c / "scenes" / "Level01.json", "{ \"objects\": 7 }"); },
         "scenes/Level01.json"},
        {"catalogue not JSON", [](const fs::path& c) { Write(c / "catalog.json", "{"); }, "catalog.json"},
    };
    for (const auto& fault : faults) ExpectStartUpStops(fault);
}

// A trigger's values are checked against its target's fields with the rest of the content: the
// validation names the file and the field, and exits 1.
TEST(ContentFaults, ValidationNamesATriggerFieldItsTargetLacks) {
    TestSupport::TempDir dir;
    fs::copy(fs::path(TestSupport::SourceRoot()) / "content", dir.Path() / "content", fs::copy_options::recursive);
    const fs::path shower = dir.Path() / "content" / "prefabs" / "CoinShower.json";
    std::string text = TestSupport::ReadFile(shower.string());
    const std::string good = R"("set": {"coinTOUI": true})";
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), R"("set": {"coinTOUI": true, "coins": 3})");
    Write(shower, text);
    GameRun r = Punchrun(dir, "--validate-content");
    EXPECT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("prefabs/CoinShower.json: CoinShower/ProximityTrigger.set.coins: CoinToUI has no field "
                         "\"coins\""),
              std::string::npos)
        << r.out;
}

// A number too large for a double in the save file (found by fuzzing) is an unreadable save:
// set aside like any other, never a crash at start-up.
TEST(ContentFaults, ASaveWithAnOverflowingNumberIsSetAsideNotACrash) {
    TestSupport::TempDir dir;
    fs::create_directories(dir.Path() / "data");
    fs::copy_file(TestSupport::FixturePath("fuzz/save-number-overflow.json"), dir.Path() / "data" / "Player.json");
    GameRun r = Punchrun(dir, "--headless --frames 3 --data-dir '" + (dir / "data") + "'");
    EXPECT_TRUE(r.exited) << r.out;
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Player.json"), std::string::npos) << r.out;
    bool setAside = false;
    for (const auto& entry : fs::directory_iterator(dir.Path() / "data"))
        setAside |= entry.path().filename().string().rfind("Player.json.corrupt-", 0) == 0;
    EXPECT_TRUE(setAside);
}

}  // namespace
