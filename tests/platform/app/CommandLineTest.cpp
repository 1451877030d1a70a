/*
 * Checks command line parsing and the per-frame statistics file by running the real parser and the
 * real app loop. The parser tests pass an argument list through Parse, which fills an AppOptions
 * and returns a ParseResult, and then look at the options after success or at the exit code and
 * message after help or a refusal. The statistics tests fill AppOptions by hand, steer RunApp
 * through AppHooks and read back the table or the stderr text it leaves. AppOptions joins the two
 * halves, and each case starts from a fresh one because parsing writes into it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/core/World.h"
#include "tests/support/TestSupport.h"

using namespace Platform;

namespace {
// The vector is taken by value, so putting a program name in front changes only this copy. The
// parser gets the argc and argv shape of main(), where element 0 is not a flag.
ParseResult Parse(std::vector<const char*> args, AppOptions& o) {
    args.insert(args.begin(), "punchrun");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), o);
}
}  // namespace

TEST(CommandLine, ReadsEveryKindOfFlag) {
    AppOptions o;
    auto r = Parse({"--headless", "--gles", "--fixed-dt", "0.0166667", "--frames", "30", "--screenshot", "s.png",
                    "--data-dir", "/tmp/d", "--width", "720", "--height", "1280", "--levels", "13", "--autoplay",
                    "--frame-stats", "f.tsv"},
                   o);
    // Fatal on purpose: the optionals below are dereferenced, which is undefined when parsing
    // stopped before setting them.
    ASSERT_FALSE(r.exit) << r.message;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.gles);
    EXPECT_DOUBLE_EQ(*o.fixedDt, 0.0166667);
    EXPECT_EQ(*o.frames, 30);
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(*o.levels, 13);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.frameStats, "f.tsv");
}

// The built-in player's final policy: named on its own it also turns the player on.
TEST(CommandLine, AutoplayFinalNamesAPolicyAndImpliesAutoplay) {
    struct Case {
        std::vector<const char*> args;
        bool autoplay;
        const char* policy;
    } cases[] = {
        {{}, false, "best"},
        {{"--autoplay"}, true, "best"},
        {{"--autoplay-final", "none"}, true, "none"},
        {{"--autoplay", "--autoplay-final", "best"}, true, "best"},
    };
    // The options are made anew inside the loop; a shared object would carry autoplay = true from
    // the second case into the later ones.
    for (auto& c : cases) {
        AppOptions o;
        auto r = Parse(c.args, o);
        ASSERT_FALSE(r.exit) << r.message;
        EXPECT_EQ(o.autoplay, c.autoplay) << c.policy;
        EXPECT_EQ(o.autoplayFinal, c.policy);
    }
}

TEST(CommandLine, BadFlagsAndValuesExitTwoNamingThem) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"--frames", "zero"}, "--frames"},
        {{"--frames", "-3"}, "--frames"},
        {{"--fixed-dt", "5"}, "--fixed-dt"},
        {{"--width", "10"}, "--width"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames"},
        {{"--no-render", "--frames", "2", "--screenshot", "a.png"}, "--no-render"},
        {{"--replay", "/nonexistent/file.json"}, "--replay"},
        {{"--autoplay-final", "sometimes"}, "--autoplay-final"},
    };
    // "zero" fails as a number, while -3 frames, a step of 5 and a width of 10 are readable
    // numbers refused for their value. The screenshot cases are refused for the combination of
    // flags, not for one value.
    for (auto& c : cases) {
        AppOptions o;
        auto r = Parse(c.args, o);
        EXPECT_TRUE(r.exit) << c.mentions;
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        // A substring is enough, so the wording may change as long as the flag is named; only
        // "--screenshot needs --frames" pins a phrase.
        EXPECT_NE(r.message.find(c.mentions), std::string::npos) << r.message;
    }
}

TEST(CommandLine, HelpListsEveryFlag) {
    AppOptions o;
    auto r = Parse({"--help"}, o);
    EXPECT_TRUE(r.exit);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* flag : {"--data-dir", "--headless", "--no-render", "--gles", "--fixed-dt", "--frames", "--levels",
                             "--autoplay", "--screenshot", "--record", "--replay", "--validate-content",
                             "--export-analytics", "--log-file", "--frame-stats", "--width", "--height",
                             "--autoplay-final"})
        EXPECT_NE(r.message.find(flag), std::string::npos) << flag;
}

namespace {
// Splits the file into lines and each line at its tabs. An empty cell between two tabs is kept,
// but one after a trailing tab is dropped by getline, and the newline at the end of the file adds
// no row.
std::vector<std::vector<std::string>> ReadTable(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(TestSupport::ReadFile(path));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}
}  // namespace

// The benchmarks read this file from outside the game: one line per frame in the order of the
// header, the frame's own scene (a replacement at its end shows from the next frame on), and
// resident memory exactly on the frames where the scene is new.
TEST(FrameStats, OneLinePerFrameWithTheSceneAndMemoryWhereTheSceneChanges) {
    TestSupport::TempDir dir;
    AppOptions o;
    o.noRender = true;
    o.frames = 4;
    o.frameStats = dir / "frames.tsv";
    AppHooks hooks;
    // Asked after frame 1, the replacement happens at the end of frame 2.
    hooks.done = [](AppContext& app) -> std::optional<int> {
        // Tested with == so that the replacement is requested once; asking after each frame would
        // keep bringing in new scenes and spoil the memory column.
        if (app.world.Time().frameCount == 1) app.world.ReplaceScenesAtEndOfFrame("Second", [](World&, Scene&) {});
        return std::nullopt;
    };
    ASSERT_EQ(RunApp(o, hooks), 0);

    auto rows = ReadTable(o.frameStats);
    // The header and four frames. Fatal, because rows 1 to 4 are indexed below.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"# frame", "scene", "cpu_ms", "wall_ms", "end_s", "rss_kb",
                                                 "draw_calls", "triangles"}));
    double lastEnd = 0.0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 8u) << "line " << i;
        // Nothing is drawn without a GPU.
        EXPECT_EQ(rows[i][6], "0") << "line " << i;
        EXPECT_EQ(rows[i][7], "0") << "line " << i;
        // The header is row 0, so a row's index is also its frame number, counted from 1.
        EXPECT_EQ(rows[i][0], std::to_string(i));
        EXPECT_GE(std::stod(rows[i][2]), 0.0);
        EXPECT_GE(std::stod(rows[i][3]), 0.0);
        const double end = std::stod(rows[i][4]);
        // Strictly increasing, and the first end time must be above 0 as well.
        EXPECT_GT(end, lastEnd) << "line " << i;
        lastEnd = end;
    }
    const std::vector<std::string> scenes{rows[1][1], rows[2][1], rows[3][1], rows[4][1]};
    EXPECT_EQ(scenes[0], scenes[1]);
    EXPECT_EQ(scenes[2], "Second");
    EXPECT_EQ(scenes[3], "Second");
    EXPECT_GT(std::stol(rows[1][5]), 0);
    // The dash stands where no memory was measured, so it is compared as text; stol would throw on
    // it.
    EXPECT_EQ(rows[2][5], "-");
    EXPECT_GT(std::stol(rows[3][5]), 0);
    EXPECT_EQ(rows[4][5], "-");
}

TEST(FrameStats, AFileThatCannotBeWrittenStopsTheRunNamingIt) {
    AppOptions o;
    o.noRender = true;
    o.frames = 1;
    o.frameStats = "/nonexistent-dir/frames.tsv";
    bool started = false;
    AppHooks hooks;
    // The assignment also yields true, the hook's go-ahead, so only a run that stops before this
    // hook leaves the flag false.
    hooks.start = [&](AppContext&) { return started = true; };
    testing::internal::CaptureStderr();
    const int code = RunApp(o, hooks);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(started);
    EXPECT_NE(err.find("--frame-stats /nonexistent-dir/frames.tsv"), std::string::npos) << err;
}
