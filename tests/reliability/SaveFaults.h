#pragma once
// Shared by the fault tests: a data directory of its own with the game's static state reset
// around each test, and the exact text the game saves for a given level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace Reliability {

class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string SavePath() const { return _dir / "Player.json"; }
    // Names of the files in the data directory, sorted.
    std::vector<std::string> Files() const;
    // Starts the game's saved data from the file (or defaults) and saves `level` through the
    // real path; the file then holds SavedText(level).
    void SaveLevel(int level);

    TestSupport::TempDir _dir;
};

// "Player.json" exactly as the game writes it for a player at `level` with the shipped settings.
std::string SavedText(int level);

}  // namespace Reliability
