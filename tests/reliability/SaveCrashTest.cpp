// A save interrupted by the process dying must leave "Player.json" as one complete save: the one
// before or the one being written, never a mix, never empty, and never lost progress.
//
// A forked child plays the part of the game, saving in a loop through the real path
// (DataHelper::SetLevelNo → Game::SaveData → Files::ReplaceAtomically); the parent kills it and
// inspects the file, then lets the next child go on from what was left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "template/Player.h"
#include "tests/reliability/SaveFaults.h"

namespace Reliability {
namespace {

using Tarnwell::Template::DataHelper;
using Tarnwell::Template::Game;

// The child's whole life: load what is saved, say so on `ready`, then save level + 1 over and
// over. A bounded loop, so a child the parent somehow misses still ends. `dieAtSave`/`dieAtStep`:
// kill itself just before that step of that save (counted from 1), acting out a crash at an
// exact moment.
[[noreturn]] void SaveInALoop(int ready, int dieAtSave, std::string_view dieAtStep) {
    Platform::Log::SetConsoleEnabled(false);
    Game::ResetForTests();
    Game::Init();
    const char byte = 1;
    if (write(ready, &byte, 1) != 1) _exit(3);
    close(ready);
    if (dieAtSave > 0) {
        // The hook is copied for each step, so the count lives outside it.
        auto saves = std::make_shared<int>(0);
        Platform::Files::SetReplaceFaultForTests([dieAtSave, dieAtStep, saves](std::string_view step) {
            if (step == "create") ++*saves;
            if (*saves == dieAtSave && step == dieAtStep) raise(SIGKILL);
            return 0;
        });
    }
    for (int i = 0; i < 1000; ++i) DataHelper::SetLevelNo(DataHelper::LevelNo() + 1);
    _exit(0);
}

// Forks the saver and returns once it has loaded the file and starts saving, so the parent's
// delay is spent on saves, not on the child's start.
pid_t StartSaver(int dieAtSave = 0, std::string_view dieAtStep = {}) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        SaveInALoop(ready[1], dieAtSave, dieAtStep);
    }
    close(ready[1]);
    char byte = 0;
    if (pid > 0 && read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "the saver died before it loaded the save";
    close(ready[0]);
    return pid;
}

// True when the child ended by SIGKILL.
bool Killed(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The level in the save file, after checking that the file is exactly a save the game wrote.
int LevelOfCompleteSave(const std::string& path) {
    const std::string text = TestSupport::ReadFile(path);
    Tarnwell::Template::Player player;
    Platform::Json::ReadReport report = Platform::Json::ReadText(text, player, {.strict = true});
    EXPECT_TRUE(report.Ok()) << report.Summary() << "\n" << text;
    EXPECT_EQ(text, SavedText(player.gameData.level));
    return player.gameData.level;
}

class SaveCrash : public DataDirTest {};

TEST_F(SaveCrash, KilledAtRandomMomentsTheSaveIsAlwaysTheOldOrTheNewOne) {
    SaveLevel(1);
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> delayUs(0, 15000);
    int level = 1;
    for (int round = 0; round < 20; ++round) {
        pid_t pid = StartSaver();
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(pid, SIGKILL);
        ASSERT_TRUE(Killed(pid));
        const int now = LevelOfCompleteSave(SavePath());
        ASSERT_GE(now, level) << "round " << round << " lost saved progress";
        level = now;
    }
    EXPECT_GT(level, 1) << "no child got as far as one save: the rounds tested nothing";
    // What the dead children left behind (a temporary file at most) goes with the next save, and
    // the game reads its file without setting anything aside.
    Platform::LogCapture log;
    SaveLevel(level + 1);
    EXPECT_EQ(Files(), std::vector<std::string>{"Player.json"});
    EXPECT_EQ(LevelOfCompleteSave(SavePath()), level + 1);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

// Dying just before a step: until the rename the old save stands; once renamed, the new one.
TEST_F(SaveCrash, KilledAtEachStepOfAReplaceTheSaveIsTheOldOrTheNewOne) {
    const struct {
        const char* step;
        bool newOneStands;
    } cases[] = {
        {"create", false}, {"write", false}, {"sync", false}, {"close", false}, {"rename", false}, {"sync-directory", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        SaveLevel(5);
        // The child loads level 5, saves 6, then dies in the middle of saving 7.
        pid_t pid = StartSaver(2, c.step);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(Killed(pid));
        EXPECT_EQ(LevelOfCompleteSave(SavePath()), c.newOneStands ? 7 : 6);
        SaveLevel(8);
        EXPECT_EQ(Files(), std::vector<std::string>{"Player.json"});
    }
}

}  // namespace
}  // namespace Reliability
