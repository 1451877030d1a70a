/*
 * Plays each chosen level many times in separate game processes, then prints a table comparing the
 * outcomes and saves a map picture per level. Layouts are read first, and a content error in a
 * scene stops everything before a game starts. Jobs are then built for every level and way of
 * playing, and their results land in that level's runs and failures maps, keyed by the way's name.
 * The table and the release window read those maps back by the same names. Jobs point into the
 * list of levels, so that list must not change size once they are built.
 */
#include "game/LevelReport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/LevelFigures.h"
#include "game/LevelLayout.h"
#include "game/LevelMap.h"
#include "game/Registration.h"
#include "platform/io/Files.h"
#include "platform/io/Resources.h"
#include "platform/render/GraphicsContext.h"
#include "platform/scene/ContentLists.h"
#include "platform/scene/SceneBlueprint.h"
#include "platform/ui/Font.h"
#include "tools/Spawn.h"

namespace Punchrun {
namespace {

namespace fs = std::filesystem;

// The frames each side of the best play's releases that are tried, nearest first. The window
// grows until one of them takes less than the best play did. The built-in player lifts on the
// first frame whose punch takes everything, so a frame early usually misses: the late side is
// the one that needs room.
const std::vector<int> EarlyShifts = {1, 2, 3, 4, 6, 8};
// Both lists rise from small to large, and the last entry here counts as the furthest late shift
// tried: a window that gets that far is printed as a minimum.
const std::vector<int> LateShifts = {1, 2, 3, 4, 6, 8, 10, 12, 16, 20, 25, 30, 40, 50, 60};
// The fixed shift shown as its own columns.
constexpr int ShownShift = 3;

struct Way {
    std::string name;
    std::vector<std::string> args;
    int shift = 0;
    bool finalNone = false;
};

struct Level {
    int number = 0;  // in the catalogue, 1 the tutorial
    std::string scene, file;
    LevelLayout layout;
    // A way with no entry never got a process; an entry without a value ran but left no readable
    // figures.
    std::map<std::string, std::optional<LevelRunFigures>> runs;  // by way
    // Can hold a reason for a way that also has figures, when the game wrote them and then exited
    // with an error.
    std::map<std::string, std::string> failures;
};

// The names are the keys that results are stored under and the table looks up, so a change of
// wording must reach the lookups that spell out "best" and "final none" too. A shift of -3 gives
// "3 early", 12 gives "12 late".
std::string WayName(int shift, bool finalNone) {
    if (finalNone) return "final none";
    if (shift == 0) return "best";
    return std::to_string(std::abs(shift)) + (shift < 0 ? " early" : " late");
}

std::vector<Way> Ways() {
    std::vector<Way> ways;
    ways.push_back({WayName(0, false), {}, 0, false});
    ways.push_back({WayName(0, true), {"--autoplay-final", "none"}, 0, true});
    for (int s : EarlyShifts) ways.push_back({WayName(-s, false), {"--autoplay-release-shift", std::to_string(-s)}, -s, false});
    for (int s : LateShifts) ways.push_back({WayName(s, false), {"--autoplay-release-shift", std::to_string(s)}, s, false});
    return ways;
}

// The link /proc/self/exe names the running program, so the runs use the same binary as the
// report; if it cannot be read, the bare name is used.
std::string SelfPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("punchrun") : self.string();
}

// The catalogue's scene names in playing order (level 1 first).
std::vector<std::string> Catalogue(const std::string& root, std::string& error) {
    std::string text;
    if (!Platform::Files::ReadText(Platform::Files::Join(root, "Resources/SceneData.json"), text, &error)) return {};
    // With exceptions turned off, text that is not JSON gives a discarded value, which is no
    // object; the list then stays empty and ends in the same error as a catalogue without levels.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    std::vector<std::string> names;
    if (j.is_object() && j.contains("Scenes") && j["Scenes"].is_array())
        for (const auto& s : j["Scenes"])
            if (s.is_object() && s.contains("SceneName") && s["SceneName"].is_string())
                names.push_back(s["SceneName"].get<std::string>());
    if (names.empty()) error = "Resources/SceneData.json lists no level";
    return names;
}

// Runs every job, a few at a time; each is a game process writing its figures to a file.
struct Job {
    Level* level;
    std::string way;
    std::vector<std::string> argv;
    std::string figures, log;
};

void RunJobs(std::vector<Job>& jobs) {
    // hardware_concurrency may answer 0 when it does not know. Half the cores are used, within 1
    // to 8: one core gives 1 job at a time, 6 give 3 and 32 give 8.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parallel = std::clamp<size_t>(cores / 2, 1, 8);
    std::map<pid_t, Job*> running;
    size_t next = 0;
    auto finish = [&](pid_t pid, int status) {
        Job& job = *running.at(pid);
        running.erase(pid);
        std::string text, error;
        std::optional<LevelRunFigures> figures;
        if (Platform::Files::ReadText(job.figures, text, &error)) figures = LevelRunFigures::FromJson(text, error);
        if (!figures || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // Starts with the read or parse error; each "punchrun: " found in the log replaces it
            // with the rest of its line, so the last one stands. The 10 is the length of that
            // prefix, and a final line with no line break is taken to the end of the log.
            std::string log, said = error;
            Platform::Files::ReadText(job.log, log);
            // The game's own last word on why, when it gave one.
            for (size_t at = log.find("punchrun: "); at != std::string::npos; at = log.find("punchrun: ", at + 1))
                said = log.substr(at + 10, log.find('\n', at) - at - 10);
            job.level->failures[job.way] =
                (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) + ": " + said;
        }
        job.level->runs[job.way] = figures;
    };
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && running.size() < parallel) {
            Job& job = jobs[next++];
            const pid_t pid = ToolSupport::Spawn(job.argv, job.log, job.log, "punchrun --level-report");
            if (pid < 0) {
                job.level->failures[job.way] = "cannot start a game process";
                continue;
            }
            running[pid] = &job;
        }
        int status = 0;
        // Blocks until any child ends, which frees a slot. If every start failed there is no
        // child, so wait returns -1 and the loop ends; a child that is not one of these jobs is
        // reaped and passed over.
        const pid_t pid = wait(&status);
        if (pid < 0) break;
        if (running.count(pid)) finish(pid, status);
    }
}

ReleaseWindowResult WindowOf(const Level& level) {
    const auto best = level.runs.count("best") ? level.runs.at("best") : std::nullopt;
    if (!best) return {};
    // Keyed by signed shift, early ones negative, so the map's order is the order in time that
    // ReleaseWindow walks in both directions from 0.
    std::map<int, std::optional<LevelRunFigures>> shifted;
    for (int s : EarlyShifts)
        if (auto it = level.runs.find(WayName(-s, false)); it != level.runs.end()) shifted[-s] = it->second;
    for (int s : LateShifts)
        if (auto it = level.runs.find(WayName(s, false)); it != level.runs.end()) shifted[s] = it->second;
    return ReleaseWindow(*best, shifted);
}

std::string Cell(const std::optional<LevelRunFigures>& f) {
    if (!f) return "failed";
    if (!f->won) return "not won";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d x%d = %d", f->coinsTaken, f->multiplier, f->coins);
    return buf;
}

void PrintTable(const std::vector<Level>& levels) {
    // The shown shift must be in both lists of shifts, since a column whose way was never run
    // reads "failed".
    const std::string early = WayName(-ShownShift, false), late = WayName(ShownShift, false);
    std::printf("%-3s %-9s %7s %7s %7s %5s %6s | %-16s | %-16s | %-16s | %-16s | %s\n", "#", "scene", "track",
                "walk s", "punches", "bumps", "coins", "best", "final none", (early + " frames").c_str(),
                (late + " frames").c_str(), "window");
    std::printf("%s\n", std::string(142, '-').c_str());
    for (const Level& level : levels) {
        const auto& best = level.runs.count("best") ? level.runs.at("best") : std::nullopt;
        const ReleaseWindowResult result = WindowOf(level);
        const auto window = result.frames;
        // The furthest late shift still did as well as the best play, so the window's real end was
        // not seen: with no early room the cell reads "at least 61 frames".
        const bool capped = result.late == LateShifts.back();
        auto way = [&](const std::string& name) {
            auto it = level.runs.find(name);
            return Cell(it == level.runs.end() ? std::nullopt : it->second);
        };
        char walk[16] = "-", punches[16] = "-", bumps[16] = "-", coins[16] = "-", track[16], win[24] = "-";
        std::snprintf(track, sizeof track, "%.0f", static_cast<double>(level.layout.length));
        if (best) {
            std::snprintf(walk, sizeof walk, "%.1f", best->walkSeconds);
            std::snprintf(punches, sizeof punches, "%d", best->punches);
            std::snprintf(bumps, sizeof bumps, "%d", best->bumps);
            std::snprintf(coins, sizeof coins, "%d", best->coinsAvailable);
        }
        if (window) std::snprintf(win, sizeof win, "%s%d frames", capped ? "at least " : "", *window);
        std::printf("%-3d %-9s %7s %7s %7s %5s %6s | %-16s | %-16s | %-16s | %-16s | %s\n", level.number,
                    level.scene.c_str(), track, walk, punches, bumps, coins, way("best").c_str(),
                    way("final none").c_str(), way(early).c_str(), way(late).c_str(), win);
    }
    std::printf("\ncoins: available in the level; each way: coins taken x multiplier = coins counted. window: the\n"
                "frames around the best play's releases in which every punch still takes all it takes (1: only\n"
                "the best frame will do).\n");
    for (const Level& level : levels) {
        const auto best = level.runs.count("best") ? level.runs.at("best") : std::nullopt;
        const auto none = level.runs.count("final none") ? level.runs.at("final none") : std::nullopt;
        const bool hasFinalRow = std::any_of(level.layout.items.begin(), level.layout.items.end(),
                                             [](const LayoutItem& i) { return i.kind == LayoutKind::FinalEnemy; });
        if (hasFinalRow && best && none && best->won && none->won && best->multiplier <= none->multiplier)
            std::printf("note: %s: the final hold changes nothing (multiplier %d with it and without)\n",
                        level.scene.c_str(), best->multiplier);
        for (const auto& [way, why] : level.failures)
            std::printf("note: %s, %s: the run failed (%s)\n", level.scene.c_str(), way.c_str(), why.c_str());
    }
}

}  // namespace

ReleaseWindowResult ReleaseWindow(const LevelRunFigures& best, const std::map<int, std::optional<LevelRunFigures>>& shifted) {
    ReleaseWindowResult out;
    if (!best.won) return out;
    // A shift counts when the level is won with at least the best play's coins and no more bumps;
    // a run without figures does not count.
    auto good = [&](int shift) {
        auto it = shifted.find(shift);
        return it != shifted.end() && it->second && it->second->won && it->second->coinsTaken >= best.coinsTaken &&
               it->second->bumps <= best.bumps;
    };
    // Outwards from the best frame on each side, up to the first shift that does worse.
    for (auto it = shifted.lower_bound(0); it != shifted.begin();) {
        // lower_bound gives the first shift at or above 0, so stepping back before the test starts
        // at the nearest early one and never reads the end iterator.
        --it;
        if (!good(it->first)) break;
        out.early = -it->first;
    }
    for (auto it = shifted.upper_bound(0); it != shifted.end(); ++it) {
        if (!good(it->first)) break;
        out.late = it->first;
    }
    // The 1 is the best frame itself. If 1 early fails and 1, 2, 3, 4 and 6 late are good but 8 is
    // not, the window is 0 + 6 + 1 = 7; the untried 7 late is not counted.
    out.frames = out.early + out.late + 1;
    return out;
}

int RunLevelReport(const Platform::AppOptions& o) {
    RegisterAllComponents();
    const std::string root = Platform::Resources::ContentRoot();
    std::string error;
    const std::vector<std::string> catalogue = Catalogue(root, error);
    if (catalogue.empty()) {
        std::fprintf(stderr, "punchrun: --level-report: %s\n", error.c_str());
        return 1;
    }
    std::vector<int> numbers;
    if (o.levelReport == "all") {
        for (size_t i = 0; i < catalogue.size(); ++i) numbers.push_back(static_cast<int>(i) + 1);
    } else {
        char* end = nullptr;
        const long n = std::strtol(o.levelReport.c_str(), &end, 10);
        // The test of *end rejects trailing text such as "3x", and a number too large for a long
        // comes back as LONG_MAX, which the upper bound refuses.
        if (o.levelReport.empty() || *end != '\0' || n < 1 || n > static_cast<long>(catalogue.size())) {
            std::fprintf(stderr, "punchrun: --level-report: '%s' is not a level of the catalogue (1 to %zu) or all\n",
                         o.levelReport.c_str(), catalogue.size());
            return 2;
        }
        numbers.push_back(static_cast<int>(n));
    }
    const std::string dir = o.reportDir.empty() ? "." : o.reportDir;
    if (!Platform::Files::DirectoryExists(dir) && !Platform::Files::CreateDirectories(dir, &error)) {
        std::fprintf(stderr, "punchrun: --report-dir %s: cannot create the folder: %s\n", dir.c_str(), error.c_str());
        return 1;
    }

    // Each level's layout, from its file, for the map and the track's length.
    Platform::ContentLists lists;
    {
        std::vector<Platform::ContentError> listErrors;
        lists = Platform::ReadContentLists(root, listErrors);
    }
    std::vector<Level> levels;
    for (int n : numbers) {
        Level level;
        level.number = n;
        level.scene = catalogue[static_cast<size_t>(n - 1)];
        if (const auto* entry = lists.FindScene(level.scene)) level.file = entry->file;
        for (const auto& entry : lists.catalog)
            if (level.file.empty() && entry.name == level.scene) level.file = entry.file;
        Platform::SceneReadOptions options;
        options.contentRoot = root;
        options.decodeAssets = false;
        auto read = Platform::ReadScene(level.file, options);
        if (!read.Ok()) {
            for (const auto& line : Platform::ErrorTexts(read.errors)) std::fprintf(stderr, "punchrun: %s\n", line.c_str());
            std::fprintf(stderr, "punchrun: --level-report: level %d (%s) has content errors\n", n, level.scene.c_str());
            return 1;
        }
        level.layout = ReadLevelLayout(*read.blueprint);
        levels.push_back(std::move(level));
    }

    // Every way of every level, each in a game process of its own.
    char scratchName[] = "/tmp/punchrun-report-XXXXXX";
    if (!mkdtemp(scratchName)) {
        std::fprintf(stderr, "punchrun: --level-report: cannot make a scratch folder under /tmp\n");
        return 1;
    }
    const fs::path scratch = scratchName;
    const std::string self = SelfPath();
    std::vector<Job> jobs;
    for (Level& level : levels)
        for (const Way& way : Ways()) {
            // The count of jobs so far makes the id unique: in a full report level 1 takes 1-0 to
            // 1-22 and level 2 starts at 2-23. Each run gets its own figures, log and data folder
            // from it, so runs side by side do not share them.
            const std::string id = std::to_string(level.number) + "-" + std::to_string(jobs.size());
            Job job{&level, way.name, {}, (scratch / (id + ".json")).string(), (scratch / (id + ".log")).string()};
            job.argv = {self, "--no-render", "--autoplay", "--fixed-dt", "0.0166667", "--level",
                        std::to_string(level.number), "--levels", "1", "--data-dir", (scratch / id).string(),
                        "--level-figures", job.figures};
            job.argv.insert(job.argv.end(), way.args.begin(), way.args.end());
            jobs.push_back(std::move(job));
        }
    RunJobs(jobs);
    // The logs go too, which is why a failure's reason was copied out of them earlier. With the
    // error code, a failed removal throws nothing and is ignored.
    std::error_code ec;
    fs::remove_all(scratch, ec);

    PrintTable(levels);

    // The maps.
    int code = 0;
    // Only a failed best run turns the exit code to 1 here; a failure of another way shows just as
    // a note under the table.
    for (const Level& level : levels)
        for (const auto& [way, why] : level.failures)
            if (way == "best") code = 1;
    // Loaded after the table is printed, so a missing font costs the maps but not the figures.
    const auto font = Platform::Font::Default();
    if (!font) {
        std::fprintf(stderr, "punchrun: --level-report: the default font cannot be loaded, so no map is drawn\n");
        return 1;
    }
    std::vector<MapCanvas> maps;
    for (const Level& level : levels) {
        maps.push_back(DrawLevelMap(level.layout, level.scene, *font));
        const std::string path = Platform::Files::Join(dir, "level-" + level.scene + ".png");
        if (!Platform::WritePng(path, maps.back().Image(), &error)) {
            std::fprintf(stderr, "punchrun: --level-report: %s\n", error.c_str());
            code = 1;
        } else {
            std::printf("map: %s\n", path.c_str());
        }
    }
    if (o.levelReport == "all" && !maps.empty()) {
        constexpr int Gap = 8;
        // One gap fewer than maps: three maps 440 wide need 3 * 448 - 8 = 1336 pixels. The first
        // map's size stands for all, as DrawLevelMap gives each the same one, and the black
        // background shows in the gaps.
        MapCanvas all(static_cast<int>(maps.size()) * (maps[0].Width() + Gap) - Gap, maps[0].Height(), {0, 0, 0, 1});
        for (size_t i = 0; i < maps.size(); ++i)
            all.Paste(maps[i], {static_cast<int>(i) * (maps[0].Width() + Gap), 0});
        const std::string path = Platform::Files::Join(dir, "level-all.png");
        if (!Platform::WritePng(path, all.Image(), &error)) {
            std::fprintf(stderr, "punchrun: --level-report: %s\n", error.c_str());
            code = 1;
        } else {
            std::printf("map: %s\n", path.c_str());
        }
    }
    return code;
}

}  // namespace Punchrun
