// Fonts keep their atlas bitmaps exactly in the runs that draw, whatever ran before them in the
// same process: a run without a window leaves none behind for a run with one.
#include <gtest/gtest.h>

#include "platform/app/App.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Resources.h"
#include "platform/ui/Font.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace Platform;

TEST(AppRun, FontsHaveAtlasBitmapsExactlyInRunsThatDraw) {
    Resources::SetContentRoot(TestSupport::SourceRoot() + "/content");
    for (const bool draws : {false, true, false, true}) {
        SCOPED_TRACE(draws ? "a headless run" : "a run without rendering");
        TestSupport::TempDir data;
        AppOptions o;
        o.noRender = !draws;
        o.headless = draws;
        o.frames = 1;
        o.dataDir = data.Path().string();
        bool hasBitmap = !draws;  // the start hook must say otherwise
        AppHooks hooks;
        hooks.start = [&](AppContext&) {
            const auto font = Font::Default();
            EXPECT_TRUE(font);
            if (font) hasBitmap = font->HasAtlasBitmap();
            return true;
        };
        EXPECT_EQ(RunApp(o, hooks), 0);
        DataDirectory::Reset();
        EXPECT_EQ(hasBitmap, draws);
    }
    Font::SetKeepAtlasBitmaps(true);
}

}  // namespace
