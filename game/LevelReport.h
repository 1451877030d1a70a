#pragma once
// --level-report N|all: how a level plays and how hard it is. Each level of the catalogue asked
// for is played by the built-in player in several ways, each in a game process of its own
// (without rendering, at a fixed frame time, with a throwaway data folder, so the saved progress
// is never touched): its best play, hands off past the finish line (--autoplay-final none), and
// every release a fixed number of frames early and late. It prints one table:
//
//     track length, walk seconds, punches, bumps, coins available, and for each way the coins
//     taken, the multiplier and the coins counted; the release window: how many frames around
//     the best play's releases every punch still takes all it took (the narrowest of the level's
//     punches, since every release is moved at once)
//
// and writes the top-down map of each level, level-<scene>.png, into --report-dir (default: the
// current folder); for `all`, level-all.png holds the maps side by side.
#include <map>
#include <optional>

#include "game/LevelFigures.h"
#include "platform/app/CommandLine.h"

namespace Punchrun {

// How far the releases may move from the best play's and the level still give all it gave: every
// coin the best play took, no more bumps. `shifted` holds the runs by their shift in frames
// (negative early); the window is counted outwards from the best frame up to the first shift on
// each side that does worse, and is nullopt when the best play did not win.
struct ReleaseWindowResult {
    int early = 0, late = 0;
    std::optional<int> frames;  // early + late + 1
};
ReleaseWindowResult ReleaseWindow(const LevelRunFigures& best, const std::map<int, std::optional<LevelRunFigures>>& shifted);

// The exit code: 0 when every level asked for was reported, 1 when a run or a map failed, 2 for
// a level that is not in the catalogue.
int RunLevelReport(const Platform::AppOptions& options);

}  // namespace Punchrun
