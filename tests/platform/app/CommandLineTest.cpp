#include <gtest/gtest.h>

#include "platform/app/CommandLine.h"

using namespace Platform;

namespace {
ParseResult Parse(std::vector<const char*> args, AppOptions& o) {
    args.insert(args.begin(), "punchrun");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), o);
}
}  // namespace

TEST(CommandLine, ReadsEveryKindOfFlag) {
    AppOptions o;
    auto r = Parse({"--headless", "--gles", "--fixed-dt", "0.0166667", "--frames", "30", "--screenshot", "s.png",
                    "--data-dir", "/tmp/d", "--width", "720", "--height", "1280", "--levels", "13", "--autoplay"},
                   o);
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
    };
    for (auto& c : cases) {
        AppOptions o;
        auto r = Parse(c.args, o);
        EXPECT_TRUE(r.exit) << c.mentions;
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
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
                             "--export-analytics", "--log-file", "--width", "--height"})
        EXPECT_NE(r.message.find(flag), std::string::npos) << flag;
}
