// A damaged prefs.db or analytics.db is moved aside unchanged, a new empty store takes its place
// and works at once, and the save file beside it is never touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsCall.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/KeyValueStore.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "tests/reliability/SaveFaults.h"

namespace Reliability {
namespace {

using Tarnwell::Template::DataHelper;
using Tarnwell::Template::Game;

// A database header followed by pages of noise: SQLite accepts the file as one of its own and
// only finds the damage when it reads the pages.
std::string DamagedDatabase() {
    std::string bytes("SQLite format 3", 16);
    bytes += std::string("\x10\x00\x01\x01\x00\x40\x20\x20", 8);
    for (int i = 0; bytes.size() < 3 * 4096; ++i) bytes += static_cast<char>((i * 131 + 7) & 0xff);
    return bytes;
}

// Opens the store in the data directory and checks that it keeps a value from now on.
using UseStore = bool (*)();

bool UsePrefs() {
    Platform::Prefs::Reopen();
    Platform::Prefs::SetInt("sound", 1);
    Platform::Prefs::Reopen();
    return Platform::Prefs::GetInt("sound") == 1;
}

bool UseAnalytics() {
    {
        Platform::AnalyticsQueue queue(Platform::AnalyticsQueue::DefaultPath());
        if (!queue.IsOpen()) return false;
        queue.Submit(Platform::AnalyticsCall::GameStarted("Level01"));
    }
    Platform::AnalyticsQueue queue(Platform::AnalyticsQueue::DefaultPath());
    return queue.ReadAll().size() == 1;
}

class StoreRecovery : public DataDirTest {};

TEST_F(StoreRecovery, ADamagedStoreIsSetAsideAndRecreatedAndTheSaveIsKept) {
    const struct {
        const char* file;
        UseStore use;
        const char* damage;
        std::string bytes;
    } cases[] = {
        {"prefs.db", UsePrefs, "text", "this is not a database\n"},
        {"prefs.db", UsePrefs, "damaged pages", DamagedDatabase()},
        {"analytics.db", UseAnalytics, "text", "this is not a database\n"},
        {"analytics.db", UseAnalytics, "damaged pages", DamagedDatabase()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with " + c.damage);
        TestSupport::TempDir dir;
        Platform::DataDirectory::Set(dir.Path().string());
        SaveLevel(7);
        const std::string save = TestSupport::ReadFile(dir / "Player.json");
        TestSupport::WriteFile(dir / c.file, c.bytes);

        Platform::LogCapture log;
        EXPECT_TRUE(c.use());

        // The damaged file is kept aside byte for byte, under the name the error line gives.
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(std::string(c.file) + ".corrupt-", 0) == 0) aside.push_back(name);
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(TestSupport::ReadFile(dir / aside[0]), c.bytes);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find(aside[0]), std::string::npos) << log.Errors()[0];

        EXPECT_EQ(TestSupport::ReadFile(dir / "Player.json"), save);
        Game::ResetForTests();
        Game::Init();
        EXPECT_EQ(DataHelper::LevelNo(), 7);
        Platform::Prefs::Close();
    }
}

}  // namespace
}  // namespace Reliability
