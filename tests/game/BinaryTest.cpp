/*
 * Runs the built game as a child process through the shell and checks its exit code, its printed
 * text and, for screenshots, the file it wrote. The tests that pass a data directory use a
 * temporary one of their own, so they share no saved state.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

struct RunResult {
    int code;
    std::string out;  // stdout and stderr together
};

// Both strings reach the shell as they are: callers quote paths inside args, and envPrefix must
// end with a space to stay apart from the binary's path.
RunResult Punchrun(const std::string& args, const std::string& envPrefix = "") {
    std::string cmd = envPrefix + "'" + PUNCHRUN_BINARY + "' " + args + " 2>&1";
    // An exit status lies in 0..255, so -1 can only mean that the command did not start or did not
    // exit normally.
    RunResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Called after reading to the end of the output, so the child cannot block on a full pipe
    // while this waits for it.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

TEST(Binary, HeadlessRunsTheGivenFramesAndExitsZero) {
    TestSupport::TempDir dir;
    RunResult r = Punchrun("--headless --frames 60 --data-dir '" + dir.Path().string() + "'");
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST(Binary, ScreenshotIsAPortraitPngInBothGlDialects) {
    for (const char* dialect : {"", "--gles"}) {
        TestSupport::TempDir dir;
        std::string png = dir / "shot.png";
        RunResult r = Punchrun(std::string("--headless ") + dialect + " --frames 3 --screenshot '" + png + "' --data-dir '" +
                         dir.Path().string() + "'");
        ASSERT_EQ(r.code, 0) << r.out;
        std::string bytes = TestSupport::ReadFile(png);
        // A PNG starts with an 8-byte signature, then the header chunk's length and type, 8 bytes
        // more; width and height follow at 16 and 20, ending at byte 24.
        ASSERT_GT(bytes.size(), 24u);
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        // The casts keep bytes of 0x80 and above from turning negative: 960 is stored as 00 00 03
        // C0, that is 3 x 256 + 192.
        auto be32 = [&](size_t at) {
            return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                   (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
        };
        EXPECT_EQ(be32(16), 540u) << dialect;
        EXPECT_EQ(be32(20), 960u) << dialect;
    }
}

TEST(Binary, PhysicsDebugRunsAndWritesTheScreenshot) {
    TestSupport::TempDir dir;
    std::string png = dir / "outlines.png";
    RunResult r = Punchrun("--headless --physics-debug --frames 30 --screenshot '" + png + "' --data-dir '" +
                           dir.Path().string() + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    std::string bytes = TestSupport::ReadFile(png);
    ASSERT_GT(bytes.size(), 24u) << r.out;
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

TEST(Binary, BadFlagExitsTwoNamingIt) {
    RunResult r = Punchrun("--frobnicate");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("--frobnicate"), std::string::npos) << r.out;
}

TEST(Binary, WithoutADisplayItSaysSoAndNamesHeadless) {
    // Unsetting these variables keeps the test independent of the desktop it is run from.
    RunResult r = Punchrun("--frames 1", "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
}

TEST(Binary, ExportAnalyticsOnAnEmptyDataDirPrintsNothing) {
    TestSupport::TempDir dir;
    RunResult r = Punchrun("--data-dir '" + dir.Path().string() + "' --export-analytics");
    EXPECT_EQ(r.code, 0);
    // The captured text includes stderr, so even a warning would fail this.
    EXPECT_EQ(r.out, "");
}

// The shipped content is checked with every component the game registers, as a level designer
// runs it before committing a level.
TEST(Binary, ShippedContentValidates) {
    RunResult r = Punchrun("--validate-content");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("content: no errors"), std::string::npos) << r.out;
}
