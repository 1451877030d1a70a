#pragma once
// Shared by the fault tests: a data directory of its own with the game's static state reset
// around each test, and the exact text the game saves for a given level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/support/RunGame.h"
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

// Marks a file or directory immutable (FS_IMMUTABLE_FL) for the object's life: nobody, root
// included, may change, rename or remove it, or create anything in it. Set() is false where the
// file system or the process may not do that; tests then skip.
class Immutable {
public:
    explicit Immutable(const std::string& path);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool Set() const { return _set; }

private:
    int _fd;
    int _flags = 0;
    bool _set = false;
};

// The real game binary, run in `workDir` (whose "content" folder it takes, when there is one).
using GameRun = GameTests::GameRun;
GameRun RunGame(const std::string& workDir, const std::string& args);
// No sanitizer report, no std::terminate in the output.
void ExpectNoCrashReport(const GameRun& run);

}  // namespace Reliability
