// figures: the whole game measured from outside, each figure beside its reference, ending in one
// table. `make bench` runs it last; run it by hand from the repository root (the game finds
// content/ there):
//
//   build-bench/bench/figures [--build build-bench] [--runs 7] [--level-seconds 30]
//                             [--final-phase-json FILE] [--keep]
//                             [--only-length | --only-start | --only-memory | --only-render]
//
// It starts the real binary (build/game/punchrun) and the empty-window program
// (build/bench/empty_window) as child processes, times them on the monotonic clock, reads the
// game's --frame-stats file, and takes peak memory from wait4. Every GL run uses Mesa's software
// renderer (LIBGL_ALWAYS_SOFTWARE=1) in an offscreen 540 × 960 window.
//
//   1  final-phase frame ÷ physics step  from bench_final_phase (in-process, Google Benchmark):
//      the JSON the Makefile had it write, or a run of its own when there is none
//   2  cold start                        `punchrun --headless` with an empty data directory of
//      its own each run, fork to the end of the splash's first frame, ÷ `empty_window` (a bare
//      window: no multisampling, vsync or depth), fork to its first present; medians of --runs
//      runs each, taken in turns; the same runs give the exit (last frame's end to reaped)
//   3  level switch                      `punchrun --headless --autoplay` in real time (no
//      --fixed-dt) from a save standing at Level11 with the tutorial played: Level11 played and
//      won, its win screen's NEXT tapped, Level12 watched for --level-seconds; the longest frame
//      from the NEXT tap (found in the run's --record file) to Level12's first frame ÷ the median
//      frame of Level12
//   4  simulation throughput             `punchrun --no-render --autoplay --levels 13 --fixed-dt`:
//      simulated seconds (frames × dt) ÷ wall seconds from fork to exit
//   5  memory                            `--levels 15` of the same: resident memory on the first
//      frame of Level02 after 14 levels minus on its first frame after 2 (the same scene at both
//      ends, so its own size cancels out); the peak is figure 4's run's
//   6  rendering                         the median frame of Level12 in figure 3's run, beside the
//      median frame of `empty_window --frames 300`, taken before and after it; its triangles and
//      draw calls
//   7  level length                      the last level's mean simulated frame (`--no-render`,
//      CPU time) with its track tiled twice and four times, ÷ the same as shipped (`--only-length`
//      runs this one alone, --runs times each)
//
// `--only-start` takes figure 2 alone (start and exit, --runs runs each), `--only-memory` figures
// 4 and 5 alone (the 13- and 15-level runs): each about a minute, for work on those figures;
// `--only-render` figures 3 and 6 alone (their one real-time run, about two minutes).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/Spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double FixedDt = 0.0166667;

double Now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void Progress(const std::string& text) {
    std::fprintf(stderr, "figures: %s\n", text.c_str());
    std::fflush(stderr);
}

// ---- Child processes ---------------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    double startedAt = 0.0;  // monotonic seconds just before fork
};

struct Ended {
    int exitCode = -1;  // -1: ended by a signal
    int signal = 0;
    double wallSeconds = 0.0;
    long peakKb = 0;  // ru_maxrss
};

// Starts `argv` with stdout and stderr into files (or /dev/null).
Child Start(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    Child c;
    c.startedAt = Now();
    c.pid = ToolSupport::Spawn(argv, out, err, "figures");
    return c;
}

Ended Wait(const Child& c) {
    Ended e;
    int status = 0;
    rusage usage{};
    if (wait4(c.pid, &status, 0, &usage) != c.pid) return e;
    e.wallSeconds = Now() - c.startedAt;
    e.peakKb = usage.ru_maxrss;
    if (WIFEXITED(status)) e.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    return e;
}

std::string Describe(const Ended& e) {
    if (e.signal) return "killed by signal " + std::to_string(e.signal);
    return "exit code " + std::to_string(e.exitCode);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Prints the last lines of a child's error output that are not plain information, so that a
// failed figure says why; returns a short note for the table.
std::string ShowTail(const std::string& path, size_t lines = 5) {
    std::vector<std::string> all;
    std::istringstream in(ReadText(path));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("info: ", 0) != 0) all.push_back(l);
    std::fprintf(stderr, "figures: the end of %s:\n", path.c_str());
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
        std::fprintf(stderr, "    %s\n", all[i].c_str());
    return " (see " + path + ")";
}

// ---- The game's --frame-stats file -------------------------------------------------------

struct Frame {
    long index = 0;
    std::string scene;
    double cpuMs = 0.0, wallMs = 0.0, endS = 0.0;
    long rssKb = -1;
    long drawCalls = 0, triangles = 0;
};

// Reads the complete lines from `offset` on and moves it past them.
void ReadFrames(const std::string& path, std::streamoff& offset, std::vector<Frame>& frames) {
    std::ifstream in(path);
    if (!in) return;
    in.seekg(offset);
    std::string line;
    while (true) {
        const std::streamoff at = in.tellg();
        if (!std::getline(in, line) || in.eof()) {
            offset = at;  // an unfinished line is read again next time
            return;
        }
        offset = in.tellg();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        Frame fr;
        std::string cpu, wall, end, rss, calls, triangles;
        std::getline(f, cpu, '\t');
        fr.index = std::stol(cpu);
        std::getline(f, fr.scene, '\t');
        std::getline(f, cpu, '\t');
        std::getline(f, wall, '\t');
        std::getline(f, end, '\t');
        std::getline(f, rss, '\t');
        fr.cpuMs = std::stod(cpu);
        fr.wallMs = std::stod(wall);
        fr.endS = std::stod(end);
        fr.rssKb = rss == "-" ? -1 : std::stol(rss);
        if (std::getline(f, calls, '\t') && std::getline(f, triangles, '\t')) {
            fr.drawCalls = std::stol(calls);
            fr.triangles = std::stol(triangles);
        }
        frames.push_back(fr);
    }
}

std::vector<Frame> ReadFrames(const std::string& path) {
    std::vector<Frame> frames;
    std::streamoff offset = 0;
    ReadFrames(path, offset, frames);
    return frames;
}

// The scenes that are levels: everything but the engine's first scene, the splash and the loader.
bool IsLevelScene(const std::string& scene) {
    return scene != "Untitled" && scene != "Splash" && scene != "Loading";
}

// ---- The table ---------------------------------------------------------------------------

struct Row {
    std::string figure, value, reference, ratio, target, result;
};

std::string Fixed(double v, int digits) {
    if (std::isnan(v)) return "n/a";
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", digits, v);
    return b;
}

std::string Verdict(std::optional<bool> pass) {
    return !pass ? "-" : *pass ? "pass" : "MISS";
}

void PrintTable(const std::vector<Row>& rows) {
    const std::vector<std::string> head{"figure", "value", "reference", "ratio", "target", "result"};
    std::vector<size_t> w(head.size());
    auto cells = [](const Row& r) {
        return std::vector<std::string>{r.figure, r.value, r.reference, r.ratio, r.target, r.result};
    };
    for (size_t i = 0; i < head.size(); ++i) w[i] = head[i].size();
    for (const Row& r : rows) {
        auto c = cells(r);
        for (size_t i = 0; i < c.size(); ++i) w[i] = std::max(w[i], c[i].size());
    }
    auto line = [&](const std::vector<std::string>& c) {
        std::string s;
        for (size_t i = 0; i < c.size(); ++i) s += c[i] + std::string(w[i] - c[i].size() + 2, ' ');
        while (!s.empty() && s.back() == ' ') s.pop_back();
        std::printf("%s\n", s.c_str());
    };
    std::printf(
        "\nWhole-game figures (median of runs where several are taken; ratios are figure / reference)\n");
    line(head);
    std::string rule;
    for (size_t i = 0; i < w.size(); ++i) rule += std::string(w[i], '-') + (i + 1 < w.size() ? "  " : "");
    std::printf("%s\n", rule.c_str());
    for (const Row& r : rows) line(cells(r));
    std::fflush(stdout);
}

// ---- The figures -------------------------------------------------------------------------

struct Paths {
    std::string game, emptyWindow, finalPhase, work;
};

std::string DataDir(const Paths& p, const std::string& name) {
    const std::string d = p.work + "/" + name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

Row FinalPhase(const Paths& p, const std::string& jsonPath) {
    Row r{"1 final-phase frame / physics step", "", "", "", "<= 1.3", "-"};
    std::string path = jsonPath;
    if (path.empty() || !fs::exists(path)) {
        Progress("figure 1: bench_final_phase (Level12 played to its final phase, in-process)");
        path = p.work + "/final_phase.json";
        const Ended e = Wait(Start({p.finalPhase, "--benchmark_out=" + path, "--benchmark_out_format=json"},
                                   "", p.work + "/final_phase.err"));
        if (e.exitCode != 0) {
            r.value = "failed: " + Describe(e) + ShowTail(p.work + "/final_phase.err");
            return r;
        }
    }
    const nlohmann::json j = nlohmann::json::parse(ReadText(path), nullptr, false);
    if (j.is_discarded() || !j.contains("benchmarks") || j["benchmarks"].empty()) {
        r.value = "no result in " + path;
        return r;
    }
    const nlohmann::json& b = j["benchmarks"][0];
    if (b.value("error_occurred", false)) {
        r.value = "failed: " + b.value("error_message", std::string("?"));
        return r;
    }
    const double ratio = b.value("ratio", NAN);
    r.value = Fixed(b.value("frame_us", NAN), 0) + " us frame";
    r.reference = Fixed(b.value("physics_us", NAN), 0) + " us physics";
    r.ratio = Fixed(ratio, 2);
    r.result = Verdict(ratio <= 1.3);
    return r;
}

// The first frame that shows the splash (the game's first scene), from the stats file.
const Frame* FirstSplashFrame(const std::vector<Frame>& frames) {
    for (const Frame& f : frames)
        if (f.scene == "Splash") return &f;
    return nullptr;
}

// Figure 2 and the exit: each game run gets a data directory of its own, empty, as on a first
// start; it ends at the end of the splash's first frame. The reference is a bare window (no
// multisampling, vsync or depth buffer) cleared and presented once. The same runs give the exit:
// from the end of the game's last frame to the moment its process is reaped.
std::vector<Row> ColdStartAndExit(const Paths& p, int runs) {
    Row r{"2 cold start to the splash's first frame", "", "", "", "<= 1.3", "-"};
    Row quit{"  exit after the last frame", "", "(none)", "", "<= 10 ms", "-"};
    Progress("figure 2: cold start, " + std::to_string(runs) + " runs each of the game and the empty window");
    const std::string out = p.work + "/empty.out";
    std::vector<double> exits;
    int run = 0;
    auto game = [&]() -> double {
        const std::string data = DataDir(p, "cold-" + std::to_string(run));
        const std::string stats = p.work + "/cold-" + std::to_string(run++) + ".tsv";
        const Child c = Start({p.game, "--headless", "--frames", "20", "--data-dir", data, "--frame-stats", stats},
                              "", p.work + "/cold.err");
        const Ended e = Wait(c);
        const double reapedAt = Now();
        const auto frames = ReadFrames(stats);
        const Frame* splash = FirstSplashFrame(frames);
        if (e.exitCode != 0 || !splash) return NAN;
        exits.push_back(1e3 * (reapedAt - frames.back().endS));
        return 1e3 * (splash->endS - c.startedAt);
    };
    auto empty = [&]() -> double {
        const Child c = Start({p.emptyWindow}, out, p.work + "/empty.err");
        const Ended e = Wait(c);
        double presented = NAN;
        if (std::sscanf(ReadText(out).c_str(), "presented_s %lf", &presented) != 1 || e.exitCode != 0)
            return NAN;
        return 1e3 * (presented - c.startedAt);
    };
    // One of each first, not counted: both programs' files come into the page cache.
    game();
    empty();
    exits.clear();
    std::vector<double> g, w;
    for (int i = 0; i < runs; ++i) {
        if (i % 2) {
            w.push_back(empty());
            g.push_back(game());
        } else {
            g.push_back(game());
            w.push_back(empty());
        }
    }
    if (std::any_of(g.begin(), g.end(), [](double v) { return std::isnan(v); }) ||
        std::any_of(w.begin(), w.end(), [](double v) { return std::isnan(v); })) {
        r.value = quit.value = "failed: a run did not show the splash (see " + p.work + "/cold.err, empty.err)";
        return {r, quit};
    }
    const double ratio = Median(g) / Median(w);
    r.value = Fixed(Median(g), 0) + " ms";
    r.reference = "bare window " + Fixed(Median(w), 0) + " ms";
    r.ratio = Fixed(ratio, 2);
    r.result = Verdict(ratio <= 1.3);
    quit.value = Fixed(Median(exits), 1) + " ms";
    quit.result = Verdict(Median(exits) <= 10.0);
    return {r, quit};
}

// The empty window over 300 frames: its median frame, and its peak resident memory (what the GL
// driver alone takes).
struct EmptyFrames {
    double medianMs = NAN;
    long peakKb = 0;
};

EmptyFrames EmptyWindowFrames(const Paths& p) {
    const std::string out = p.work + "/empty-frames.out";
    const Ended e = Wait(Start({p.emptyWindow, "--frames", "300"}, out, p.work + "/empty.err"));
    EmptyFrames r;
    r.peakKb = e.peakKb;
    const std::string text = ReadText(out);
    const size_t at = text.find("median_frame_ms ");
    if (e.exitCode == 0 && at != std::string::npos)
        std::sscanf(text.c_str() + at, "median_frame_ms %lf", &r.medianMs);
    return r;
}

// The catalogue's regular levels in play order, and its tutorials (as the save records them).
struct Catalogue {
    std::vector<std::string> levels;
    nlohmann::json tutorials = nlohmann::json::array();
};

Catalogue ReadCatalogue() {
    Catalogue c;
    const nlohmann::json j =
        nlohmann::json::parse(ReadText("content/Resources/SceneData.json"), nullptr, false);
    if (j.is_discarded() || !j.contains("Scenes")) return c;
    for (const auto& s : j["Scenes"]) {
        if (s.value("SceneType", 0) == 1)
            c.tutorials.push_back(s);
        else
            c.levels.push_back(s.value("SceneName", ""));
    }
    return c;
}

// Figures 3 and 6, from one real-time run from the last level but one into the last (heaviest)
// one. The run starts from a save that has played the tutorial and stands at the level but one,
// so the win screen's NEXT leads into the heaviest level as it does for a player.
std::vector<Row> LevelSwitchAndRender(const Paths& p, double levelSeconds) {
    Row sw{"3 level switch: longest frame / median", "", "", "", "<= 2", "-"};
    Row render{"6 heaviest level's median frame, rendered", "", "", "", "<= 20", "-"};
    Row peak{"  peak resident, rendered (figure 3's run)", "", "", "", "(none)", "-"};
    Row drawn{"6 triangles / draw calls a frame", "", "(none)", "", "<= 100k / <= 40", "-"};
    const Catalogue catalogue = ReadCatalogue();
    if (catalogue.levels.size() < 2) {
        sw.value = render.value = "failed: content/Resources/SceneData.json lists fewer than two levels";
        return {sw, render, peak, drawn};
    }
    const std::string before = catalogue.levels[catalogue.levels.size() - 2],
                      heaviest = catalogue.levels.back();
    const std::string data = DataDir(p, "switch");
    {
        // Level numbers count the tutorials played first.
        nlohmann::ordered_json save;
        save["gameData"]["level"] = catalogue.tutorials.size() + catalogue.levels.size() - 1;
        save["gameData"]["playedTutorialScenes"] = catalogue.tutorials;
        std::ofstream(data + "/Player.json") << save.dump(2) << "\n";
    }
    render.figure = "6 " + heaviest + " median frame, rendered";
    Progress("figures 3 and 6: " + before + " in real time, rendered, then " + Fixed(levelSeconds, 0) +
             " s of " + heaviest + " (about two minutes)");
    const EmptyFrames emptyBefore = EmptyWindowFrames(p);
    const std::string stats = p.work + "/switch.tsv", record = p.work + "/switch-pointer.json";
    const std::string err = p.work + "/switch.err";
    const Child c = Start(
        {p.game, "--headless", "--autoplay", "--data-dir", data, "--frame-stats", stats, "--record", record},
        "", err);
    // Follows the frames as they come and ends the run once the heaviest level has been watched
    // long enough.
    std::vector<Frame> frames;
    std::streamoff offset = 0;
    double heaviestSince = -1.0;
    bool stopped = false;
    const double giveUpAt = Now() + 600.0;
    while (true) {
        int status = 0;
        if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
            // It ended by itself: that is a failure here (it should still be playing).
            ReadFrames(stats, offset, frames);
            sw.value = render.value = std::string("failed: the game ended early, ") +
                                      (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                         : "signal " + std::to_string(WTERMSIG(status))) +
                                      ShowTail(err);
            return {sw, render, peak, drawn};
        }
        ReadFrames(stats, offset, frames);
        for (size_t i = frames.size(); i-- > 0 && heaviestSince < 0.0;)
            if (frames[i].scene == heaviest && i > 0 && frames[i - 1].scene == before)
                heaviestSince = frames[i].endS;
        if (heaviestSince >= 0.0 && !frames.empty() && frames.back().endS - heaviestSince >= levelSeconds)
            break;
        if (Now() > giveUpAt) {
            kill(c.pid, SIGKILL);
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!stopped) kill(c.pid, SIGTERM);  // a clean end, which writes the pointer recording
    const Ended e = Wait(c);
    ReadFrames(stats, offset, frames);
    if (stopped || e.exitCode != 0) {
        sw.value = render.value =
            "failed: " + std::string(stopped ? (heaviest + " not reached in 10 minutes") : Describe(e)) +
            ShowTail(err);
        return {sw, render, peak, drawn};
    }
    const EmptyFrames emptyAfter = EmptyWindowFrames(p);

    size_t firstHeaviest = frames.size();
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i].scene == heaviest && frames[i - 1].scene == before) {
            firstHeaviest = i;
            break;
        }
    std::vector<double> heaviestFrames, triangles, calls;
    for (size_t i = firstHeaviest; i < frames.size(); ++i)
        if (frames[i].scene == heaviest) {
            heaviestFrames.push_back(frames[i].wallMs);
            triangles.push_back(static_cast<double>(frames[i].triangles));
            calls.push_back(static_cast<double>(frames[i].drawCalls));
        }
    const double medianHeaviest = Median(heaviestFrames);

    // The NEXT tap: the autoplayer taps the win screen's control once per level, and it is the
    // last press of the level (the recording's frames count from 0, the stats' from 1).
    long nextFrame = -1;
    const nlohmann::json rec = nlohmann::json::parse(ReadText(record), nullptr, false);
    if (!rec.is_discarded() && rec.contains("changes"))
        for (const auto& change : rec["changes"]) {
            const long f = change[0].get<long>() + 1;
            if (change[1].get<int>() == 1 && firstHeaviest < frames.size() &&
                f < frames[firstHeaviest].index && f >= frames.front().index &&
                frames[f - frames.front().index].scene == before)
                nextFrame = f;
        }
    if (nextFrame < 0 || firstHeaviest == frames.size()) {
        sw.value = "failed: no NEXT tap found in " + record;
    } else {
        double longest = 0.0;
        long longestAt = 0;
        std::string longestScene;
        for (size_t i = static_cast<size_t>(nextFrame - frames.front().index); i <= firstHeaviest; ++i)
            if (frames[i].wallMs > longest)
                longest = frames[i].wallMs, longestAt = frames[i].index, longestScene = frames[i].scene;
        const long span = frames[firstHeaviest].index - nextFrame + 1;
        const double ratio = longest / medianHeaviest;
        sw.value = Fixed(longest, 1) + " ms (" + std::to_string(span) + " frames, longest " +
                   (longestAt == frames[firstHeaviest].index ? heaviest + "'s first" : "a " + longestScene) +
                   ")";
        sw.reference = heaviest + " median " + Fixed(medianHeaviest, 1) + " ms";
        sw.ratio = Fixed(ratio, 2);
        sw.result = Verdict(ratio <= 2.0);
    }
    const double empty = Median({emptyBefore.medianMs, emptyAfter.medianMs});
    render.value = Fixed(medianHeaviest, 1) + " ms (" + std::to_string(heaviestFrames.size()) + " frames)";
    render.reference = "empty window " + Fixed(empty, 2) + " ms";
    render.ratio = Fixed(medianHeaviest / empty, 0);
    render.result = Verdict(medianHeaviest / empty <= 20.0);
    peak.value = Fixed(e.peakKb / 1024.0, 1) + " MB";
    peak.reference =
        "empty window " + Fixed(std::max(emptyBefore.peakKb, emptyAfter.peakKb) / 1024.0, 1) + " MB";
    drawn.figure = "6 " + heaviest + " triangles / draw calls (median frame)";
    drawn.value = Fixed(Median(triangles) / 1000.0, 1) + "k / " + Fixed(Median(calls), 0);
    drawn.result = Verdict(Median(triangles) <= 100000.0 && Median(calls) <= 40.0);
    return {sw, render, peak, drawn};
}

std::vector<Row> ThroughputAndMemory(const Paths& p) {
    Row speed{"4 simulation throughput", "", "real time 1 s/s", "", ">= 500", "-"};
    Row growth{"5 memory growth, 2 -> 14 levels", "", "", "", "<= 2 MB", "-"};
    Row peak{"5 peak resident, 13 levels", "", "", "", "<= 30 MB", "-"};

    Progress("figure 4: 13 levels, no rendering, fixed dt");
    const std::string data = DataDir(p, "levels13"), stats = p.work + "/levels13.tsv";
    const Ended e = Wait(Start({p.game, "--no-render", "--autoplay", "--levels", "13", "--fixed-dt",
                                "0.0166667", "--data-dir", data, "--frame-stats", stats},
                               "", p.work + "/levels13.err"));
    const auto frames = ReadFrames(stats);
    const nlohmann::json save = nlohmann::json::parse(ReadText(data + "/Player.json"), nullptr, false);
    const int level = save.is_discarded() ? 0 : save["gameData"].value("level", 0);
    if (e.exitCode != 0 || level != 14) {
        speed.value = peak.value = "failed: " + Describe(e) + ", saved level " + std::to_string(level) +
                                   ShowTail(p.work + "/levels13.err");
    } else {
        const double simulated = static_cast<double>(frames.size()) * FixedDt;
        const double ratio = simulated / e.wallSeconds;
        speed.value = Fixed(simulated, 0) + " s simulated in " + Fixed(e.wallSeconds, 1) + " s";
        speed.ratio = Fixed(ratio, 0);
        speed.result = Verdict(ratio >= 500.0);
        peak.value = Fixed(e.peakKb / 1024.0, 1) + " MB";
        peak.result = Verdict(e.peakKb / 1024.0 <= 30.0);
    }

    Progress("figure 5: 15 levels, no rendering, fixed dt, memory on each level's first frame");
    const std::string data15 = DataDir(p, "levels15"), stats15 = p.work + "/levels15.tsv";
    const Ended e15 = Wait(Start({p.game, "--no-render", "--autoplay", "--levels", "15", "--fixed-dt",
                                  "0.0166667", "--data-dir", data15, "--frame-stats", stats15},
                                 "", p.work + "/levels15.err"));
    // Resident memory on the first frame of each level, in play order.
    std::vector<std::pair<std::string, long>> entries;
    for (const Frame& f : ReadFrames(stats15))
        if (f.rssKb >= 0 && IsLevelScene(f.scene)) entries.emplace_back(f.scene, f.rssKb);
    if (e15.exitCode != 0 || entries.size() < 15) {
        growth.value = "failed: " + Describe(e15) + ", " + std::to_string(entries.size()) + " levels begun" +
                       ShowTail(p.work + "/levels15.err");
    } else if (entries[2].first != entries[14].first) {
        growth.value = "failed: level 3 is " + entries[2].first + " but level 15 is " + entries[14].first +
                       " (the catalogue no longer cycles as expected)";
    } else {
        const double mb = (entries[14].second - entries[2].second) / 1024.0;
        growth.value = Fixed(mb, 2) + " MB";
        growth.reference = entries[2].first + " " + Fixed(entries[2].second / 1024.0, 1) + " MB after 2";
        growth.result = Verdict(mb <= 2.0);
    }
    return {speed, growth, peak};
}


// ---- Level length ------------------------------------------------------------------------

// A copy of the content folder under `dir` whose `level` is played `times` over: the part of its
// track before the last stretch (the first 400 units, or 60 % of a shorter track: where its
// enemies, boxes, bags and coins stand) is laid end to end `times` times, with everything
// standing on it copied along, and the finish, the final row and what stands past them moved to
// the end of the last copy. The
// finish line and last stretch keep their distance from the track's end. Not committed content:
// made here, for the one figure.
bool WriteTiledContent(const std::string& dir, const std::string& level, int times, std::string& error) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    fs::copy("content", dir + "/content", fs::copy_options::recursive, ec);
    if (ec) {
        error = "cannot copy content/ to " + dir + ": " + ec.message();
        return false;
    }
    const std::string file = dir + "/content/scenes/" + level + ".json";
    nlohmann::json scene = nlohmann::json::parse(ReadText(file), nullptr, false);
    if (scene.is_discarded() || !scene.contains("objects")) {
        error = file + " is not a scene";
        return false;
    }
    nlohmann::json& objects = scene["objects"];
    nlohmann::json* run = nullptr;
    for (auto& o : objects)
        if (o.value("prefab", std::string()) == "prefabs/Run.json") run = &o;
    if (!run || !(*run)["overrides"].contains("SplinePath")) {
        error = file + " has no track (a Run prefab with a SplinePath)";
        return false;
    }
    const auto position = [](const nlohmann::json& p) {
        return std::array<double, 3>{p[0].get<double>(), p[1].get<double>(), p[2].get<double>()};
    };
    const nlohmann::json points = (*run)["overrides"]["SplinePath"]["points"];
    // The first 400 units, or the first 60 % of a track shorter than that: the rest holds the
    // finish, the last stretch and the final row.
    const double kRepeatedPart =
        points.empty() ? 0.0 : std::min(400.0, 0.6 * position(points[points.size() - 1]["position"])[2]);
    size_t cut = 0;  // the first point past the repeated part
    while (cut < points.size() && position(points[cut]["position"])[2] < kRepeatedPart) ++cut;
    if (cut < 2 || cut >= points.size()) {
        error = file + ": its track does not reach past " + Fixed(kRepeatedPart, 0) + " units";
        return false;
    }
    const auto p0 = position(points[0]["position"]), pc = position(points[cut]["position"]);
    const std::array<double, 3> step{pc[0] - p0[0], pc[1] - p0[1], pc[2] - p0[2]};
    const auto moved = [&](nlohmann::json p, int copies) {
        for (int a = 0; a < 3; ++a) p[a] = p[a].get<double>() + copies * step[a];
        return p;
    };
    const auto polylineLength = [&](const nlohmann::json& pts) {
        double length = 0.0;
        for (size_t i = 1; i < pts.size(); ++i) {
            const auto a = position(pts[i - 1]["position"]), b = position(pts[i]["position"]);
            length += std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                (b[2] - a[2]) * (b[2] - a[2]));
        }
        return length;
    };
    const auto tilePath = [&](const nlohmann::json& pts) {
        nlohmann::json out = nlohmann::json::array();
        for (int copy = 0; copy < times; ++copy)
            for (size_t i = 0; i < cut; ++i) {
                nlohmann::json p = pts[i];
                p["position"] = moved(p["position"], copy);
                out.push_back(p);
            }
        for (size_t i = cut; i < pts.size(); ++i) {
            nlohmann::json p = pts[i];
            p["position"] = moved(p["position"], times - 1);
            out.push_back(p);
        }
        return out;
    };
    const double oldLength = polylineLength(points);
    nlohmann::json& overrides = (*run)["overrides"];
    for (auto& [key, value] : overrides.items())
        if (key.size() >= 10 && key.compare(key.size() - 10, 10, "SplinePath") == 0 && value.contains("points") &&
            value["points"].size() == points.size())
            value["points"] = tilePath(value["points"]);
    const double newLength = polylineLength(overrides["SplinePath"]["points"]);
    for (auto& [key, value] : overrides.items())
        if (value.contains("percent")) {
            const double fromEnd = (1.0 - value["percent"].get<double>()) * oldLength;
            value["percent"] = 1.0 - fromEnd / newLength;
        }
    // Everything placed by a position: copied along when it stands on the repeated part, moved
    // to the end when past it.
    const auto tileList = [&](nlohmann::json& list) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& o : list) {
            if (!o.contains("transform") || !o["transform"].contains("position")) {
                out.push_back(o);
                continue;
            }
            const bool repeated = position(o["transform"]["position"])[2] < pc[2];
            for (int copy = repeated ? 0 : times - 1; copy < times; ++copy) {
                nlohmann::json c = o;
                c["transform"]["position"] = moved(c["transform"]["position"], copy);
                if (c.contains("name") && repeated && copy > 0)
                    c["name"] = c["name"].get<std::string>() + " (" + std::to_string(copy + 1) + ")";
                if (c.contains("id") && copy > 0) c["id"] = c["id"].get<std::string>() + "-" + std::to_string(copy + 1);
                out.push_back(c);
            }
        }
        list = out;
    };
    tileList(objects);
    for (auto& o : objects)
        if (o.contains("children") && !o.contains("transform")) tileList(o["children"]);
    std::ofstream(file) << scene.dump(1) << "\n";
    return true;
}

// The mean CPU time of `level`'s frames, played by the built-in player without rendering, from
// the content folder under `dir`.
double LevelFrameMs(const Paths& p, const std::string& dir, const std::string& tag, std::string& error) {
    const std::string data = DataDir(p, "length-" + tag), stats = p.work + "/length-" + tag + ".tsv";
    const std::string err = p.work + "/length-" + tag + ".err";
    const Ended e = Wait(Start({p.game, "--content-dir", dir + "/content", "--no-render", "--autoplay", "--level",
                                "13", "--levels", "1", "--fixed-dt", "0.0166667", "--data-dir", data,
                                "--frame-stats", stats},
                               "", err));
    std::vector<double> cpu;
    for (const Frame& f : ReadFrames(stats))
        if (IsLevelScene(f.scene)) cpu.push_back(f.cpuMs);
    if (e.exitCode != 0 || cpu.empty()) {
        error = "failed: " + Describe(e) + ShowTail(err);
        return NAN;
    }
    double sum = 0.0;
    for (double v : cpu) sum += v;
    return sum / static_cast<double>(cpu.size());
}

std::vector<Row> LevelLength(const Paths& p, int runs) {
    Row two{"7 frame of the last level tiled 2x / as shipped", "", "", "", "<= 1.15", "-"};
    Row four{"7 frame of the last level tiled 4x / as shipped", "", "", "", "<= 1.3", "-"};
    const Catalogue catalogue = ReadCatalogue();
    if (catalogue.levels.empty()) {
        two.value = four.value = "failed: content/Resources/SceneData.json lists no level";
        return {two, four};
    }
    const std::string level = catalogue.levels.back();
    two.figure = "7 frame of " + level + " tiled 2x / as shipped";
    four.figure = "7 frame of " + level + " tiled 4x / as shipped";
    Progress("figure 7: " + level + " as shipped, tiled twice and four times, no rendering (" +
             std::to_string(runs) + " runs each, in turns)");
    std::string error;
    const std::string once = fs::absolute(".").string();
    const std::string twice = p.work + "/tiled2", fourTimes = p.work + "/tiled4";
    if (!WriteTiledContent(twice, level, 2, error) || !WriteTiledContent(fourTimes, level, 4, error)) {
        two.value = four.value = "failed: " + error;
        return {two, four};
    }
    std::vector<double> base, x2, x4;
    for (int i = 0; i < runs && error.empty(); ++i) {
        base.push_back(LevelFrameMs(p, once, "1", error));
        x2.push_back(LevelFrameMs(p, twice, "2", error));
        x4.push_back(LevelFrameMs(p, fourTimes, "4", error));
    }
    if (!error.empty()) {
        two.value = four.value = error;
        return {two, four};
    }
    const double b = Median(base);
    two.value = Fixed(Median(x2) * 1e3, 0) + " us";
    four.value = Fixed(Median(x4) * 1e3, 0) + " us";
    two.reference = four.reference = "as shipped " + Fixed(b * 1e3, 0) + " us";
    two.ratio = Fixed(Median(x2) / b, 2);
    four.ratio = Fixed(Median(x4) / b, 2);
    two.result = Verdict(Median(x2) / b <= 1.15);
    four.result = Verdict(Median(x4) / b <= 1.3);
    return {two, four};
}

}  // namespace

int main(int argc, char** argv) {
    std::string build = "build-bench", finalJson;
    int runs = 7;
    bool keep = false, onlyLength = false, onlyStart = false, onlyMemory = false, onlyRender = false;
    double levelSeconds = 30.0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--build" && hasValue)
            build = argv[++i];
        else if (a == "--runs" && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--level-seconds" && hasValue)
            levelSeconds = std::max(1.0, std::atof(argv[++i]));
        else if (a == "--final-phase-json" && hasValue)
            finalJson = argv[++i];
        else if (a == "--keep")
            keep = true;
        else if (a == "--only-length")
            onlyLength = true;
        else if (a == "--only-start")
            onlyStart = true;
        else if (a == "--only-memory")
            onlyMemory = true;
        else if (a == "--only-render")
            onlyRender = true;
        else {
            std::fprintf(
                stderr,
                "figures: unknown argument '%s'\nusage: figures [--build DIR] [--runs N] [--level-seconds S] "
                "[--final-phase-json FILE] [--keep] [--only-length | --only-start | --only-memory | --only-render]\n",
                a.c_str());
            return 2;
        }
    }
    if (!fs::is_directory("content")) {
        std::fprintf(stderr, "figures: run me from the repository root (no content/ folder in %s)\n",
                     fs::current_path().c_str());
        return 2;
    }
    Paths p;
    p.game = fs::absolute(build + "/game/punchrun").string();
    p.emptyWindow = fs::absolute(build + "/bench/empty_window").string();
    p.finalPhase = fs::absolute(build + "/bench/bench_final_phase").string();
    for (const std::string& exe : {p.game, p.emptyWindow, p.finalPhase})
        if (access(exe.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "figures: %s is missing; build the benchmarks first (make bench)\n",
                         exe.c_str());
            return 2;
        }
    char work[] = "/tmp/punchrun-figures-XXXXXX";
    if (!mkdtemp(work)) {
        std::fprintf(stderr, "figures: cannot make a working directory under /tmp: %s\n",
                     std::strerror(errno));
        return 1;
    }
    p.work = work;
    // Mesa's software renderer for every GL run, whatever the machine has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);

    std::vector<Row> rows;
    if (onlyLength || onlyStart || onlyMemory || onlyRender) {
        if (onlyLength)
            for (const Row& r : LevelLength(p, runs)) rows.push_back(r);
        if (onlyStart)
            for (const Row& r : ColdStartAndExit(p, runs)) rows.push_back(r);
        if (onlyMemory)
            for (const Row& r : ThroughputAndMemory(p)) rows.push_back(r);
        if (onlyRender)
            for (const Row& r : LevelSwitchAndRender(p, levelSeconds)) rows.push_back(r);
        PrintTable(rows);
        if (keep) std::printf("\nThe runs' files are in %s\n", work);
        return std::any_of(rows.begin(), rows.end(),
                           [](const Row& r) { return r.value.rfind("failed", 0) == 0; })
                   ? 1
                   : 0;
    }
    rows.push_back(FinalPhase(p, finalJson));
    for (const Row& r : ColdStartAndExit(p, runs)) rows.push_back(r);
    const auto switchAndRender = LevelSwitchAndRender(p, levelSeconds);
    rows.push_back(switchAndRender[0]);
    for (const Row& r : ThroughputAndMemory(p)) rows.push_back(r);
    rows.push_back(switchAndRender[1]);
    rows.push_back(switchAndRender[2]);
    rows.push_back(switchAndRender[3]);
    for (const Row& r : LevelLength(p, 3)) rows.push_back(r);

    PrintTable(rows);
    const bool failed = std::any_of(rows.begin(), rows.end(), [](const Row& r) {
        return r.value.rfind("failed", 0) == 0 || r.value.rfind("no result", 0) == 0;
    });
    if (failed) {
        std::printf("\nSome figures could not be measured; their runs' files are kept in %s\n", work);
        return 1;
    }
    if (keep)
        std::printf("\nThe runs' files are in %s\n", work);
    else
        fs::remove_all(work);
    return 0;
}
