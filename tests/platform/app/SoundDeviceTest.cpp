// The sound device opens after the first frame that is shown, never before: finding one (SDL
// trying a sound server, then ALSA) took up to 100 ms, all of it before the window showed
// anything. A run whose first frames are not shown (the first scene still loading) waits for
// the first that is.
#include <gtest/gtest.h>

#include <vector>

#include "platform/app/App.h"
#include "platform/audio/Audio.h"
#include "platform/io/DataDirectory.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace Platform;

TEST(AppRun, TheSoundDeviceOpensAfterTheFirstFrameShown) {
    struct Case {
        const char* what;
        int unshown;  // frames before the first shown one
    };
    for (const Case& c : {Case{"every frame shown", 0}, Case{"two frames before the first shown", 2}}) {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir data;
        AppOptions o;
        o.noRender = true;  // SDL's silent driver: a device always opens
        o.fixedDt = 1.0 / 60.0;
        o.frames = c.unshown + 3;
        o.dataDir = data.Path().string();
        bool openAtStart = true;
        int asked = 0;
        std::vector<bool> openAfterFrame;
        AppHooks hooks;
        hooks.start = [&](AppContext&) {
            openAtStart = Audio::IsOpen();
            return true;
        };
        hooks.showing = [&](AppContext&) { return asked++ >= c.unshown; };
        hooks.done = [&](AppContext&) -> std::optional<int> {
            openAfterFrame.push_back(Audio::IsOpen());
            return std::nullopt;
        };
        EXPECT_EQ(RunApp(o, hooks), 0);
        DataDirectory::Reset();
        Audio::Close();

        EXPECT_FALSE(openAtStart);
        // hooks.done comes before the device opens: the first shown frame's still sees none,
        // the next one's sees it open.
        std::vector<bool> expected(static_cast<size_t>(c.unshown) + 1, false);
        expected.push_back(true);
        EXPECT_EQ(openAfterFrame, expected);
    }
}

}  // namespace
