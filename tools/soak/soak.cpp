// soak: the long runs that a test suite cannot afford, watched from outside.
//
//   soak --game build-soak/game/punchrun --levels 300
//        [--reliability build-soak/tests/test_reliability --kill-repeats 250]
//        [--work DIR] [--check-ms 250]
//
// 1. The built-in player plays --levels levels in one process (`punchrun --no-render --autoplay
//    --fixed-dt 0.0166667 --levels N`), a sanitizer build: AddressSanitizer, UndefinedBehavior-
//    Sanitizer (which stops at the first fault) and LeakSanitizer at exit. While it runs, the save
//    file is read and parsed as JSON every --check-ms: it must parse every time once it exists,
//    hold an integer "level" that never goes down; at the end the level must be N + 1.
// 2. At the same time, the long form of the kill test: the test suite's own
//    SaveCrash.KilledAtRandomMomentsTheSaveIsAlwaysTheOldOrTheNewOne (a forked saver killed with
//    SIGKILL at random moments, the file checked after each kill to be exactly the old or the new
//    save), repeated --kill-repeats times, each repetition 20 kills.
//
// Passes when both exit 0, the game's output and log file hold no sanitizer report and no error
// line, and every check of the save passed. Prints what it found and exits 0 or 1. The runs'
// output stays in --work (default: a new folder under /tmp, kept when something failed).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/Spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t Start(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    return ToolSupport::Spawn(argv, out, err, "soak");
}

std::string Status(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines of a file that are sanitizer reports or error lines; at most `keep` of them are returned,
// with the count of all.
struct Findings {
    long count = 0;
    std::vector<std::string> first;
};

Findings Scan(const std::string& path, size_t keep = 8) {
    static const char* const markers[] = {
        "ERROR: AddressSanitizer",
        "ERROR: LeakSanitizer",
        "runtime error:",
        "SUMMARY: AddressSanitizer",
        "SUMMARY: UndefinedBehaviorSanitizer",
        "WARNING: AddressSanitizer",
        "==ABORTING",
    };
    Findings f;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        bool hit = line.rfind("error: ", 0) == 0 || line.rfind("\x1b[31merror", 0) == 0;
        for (const char* m : markers) hit = hit || line.find(m) != std::string::npos;
        if (!hit) continue;
        ++f.count;
        if (f.first.size() < keep) f.first.push_back(line);
    }
    return f;
}

struct SaveWatch {
    long checks = 0;     // reads that found the file
    long failures = 0;   // reads that did not parse or held no integer level
    long backwards = 0;  // reads whose level was below the one before
    int level = 0;       // the last level read
    std::vector<std::string> problems;

    void Check(const std::string& path) {
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            if (checks > 0) Problem("the save file is gone after it existed");
            return;
        }
        ++checks;
        const std::string text = ReadText(path);
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("gameData") ||
            !j["gameData"].contains("level") || !j["gameData"]["level"].is_number_integer()) {
            ++failures;
            Problem("check " + std::to_string(checks) + ": not a save with an integer level (" +
                    std::to_string(text.size()) + " bytes): " + text.substr(0, 120));
            return;
        }
        const int now = j["gameData"]["level"].get<int>();
        if (now < level) {
            ++backwards;
            Problem("check " + std::to_string(checks) + ": level went back from " + std::to_string(level) +
                    " to " + std::to_string(now));
        }
        level = now;
    }
    void Problem(std::string text) {
        if (problems.size() < 8) problems.push_back(std::move(text));
    }
};

std::string Minutes(double seconds) {
    char b[32];
    std::snprintf(b, sizeof b, "%d:%02d", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    std::string game, reliability, work;
    int levels = 300, killRepeats = 250, checkMs = 250;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool v = i + 1 < argc;
        if (a == "--game" && v)
            game = argv[++i];
        else if (a == "--levels" && v)
            levels = std::atoi(argv[++i]);
        else if (a == "--reliability" && v)
            reliability = argv[++i];
        else if (a == "--kill-repeats" && v)
            killRepeats = std::atoi(argv[++i]);
        else if (a == "--work" && v)
            work = argv[++i];
        else if (a == "--check-ms" && v)
            checkMs = std::atoi(argv[++i]);
        else {
            std::fprintf(
                stderr,
                "soak: unknown argument '%s'\nusage: soak --game PUNCHRUN [--levels N] [--reliability "
                "TEST_RELIABILITY] [--kill-repeats N] [--work DIR] [--check-ms MS]\n",
                a.c_str());
            return 2;
        }
    }
    if (game.empty() || access(game.c_str(), X_OK) != 0 || levels < 1 || killRepeats < 1 || checkMs < 1) {
        std::fprintf(stderr, "soak: --game must name the game binary, and the numbers must be positive\n");
        return 2;
    }
    if (!reliability.empty() && access(reliability.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "soak: --reliability %s is not a program\n", reliability.c_str());
        return 2;
    }
    if (work.empty()) {
        char dir[] = "/tmp/punchrun-soak-XXXXXX";
        if (!mkdtemp(dir)) {
            std::fprintf(stderr, "soak: cannot make a working directory under /tmp: %s\n",
                         std::strerror(errno));
            return 1;
        }
        work = dir;
    }
    fs::create_directories(work + "/data");
    const std::string save = work + "/data/Player.json", log = work + "/game.log";
    const std::string gameOut = work + "/game.out", gameErr = work + "/game.err";
    const std::string killOut = work + "/kill.out", killErr = work + "/kill.err";

    // The sanitizers: stop at the first report, leaks checked at exit; the suppressions for the
    // GL driver's allocations come in LSAN_OPTIONS from the Makefile, as for the tests.
    setenv("ASAN_OPTIONS", "halt_on_error=1:detect_leaks=1:abort_on_error=1", 0);
    setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1", 0);

    std::printf("soak: %d levels with %s; save checked every %d ms; output in %s\n", levels, game.c_str(),
                checkMs, work.c_str());
    std::fflush(stdout);
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    const pid_t gamePid = Start({game, "--no-render", "--autoplay", "--fixed-dt", "0.0166667", "--levels",
                                 std::to_string(levels), "--data-dir", work + "/data", "--log-file", log},
                                gameOut, gameErr);
    pid_t killPid = -1;
    if (!reliability.empty())
        killPid = Start(
            {reliability, "--gtest_filter=SaveCrash.KilledAtRandomMomentsTheSaveIsAlwaysTheOldOrTheNewOne",
             "--gtest_repeat=" + std::to_string(killRepeats)},
            killOut, killErr);

    SaveWatch watch;
    int gameStatus = 0, killStatus = 0;
    bool gameDone = false, killDone = killPid < 0;
    double killSeconds = 0.0, nextReport = 60.0;
    while (!gameDone || !killDone) {
        if (!gameDone) watch.Check(save);
        if (!gameDone && waitpid(gamePid, &gameStatus, WNOHANG) == gamePid) gameDone = true;
        if (!killDone && waitpid(killPid, &killStatus, WNOHANG) == killPid) {
            killDone = true;
            killSeconds = elapsed();
        }
        if (elapsed() >= nextReport) {
            std::printf("soak: %s, saved level %d, %ld save checks%s\n", Minutes(elapsed()).c_str(),
                        watch.level, watch.checks, killDone ? "" : ", kill test running");
            std::fflush(stdout);
            nextReport += 60.0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(checkMs));
    }
    const double gameSeconds = elapsed();
    watch.Check(save);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);

    bool ok = true;
    auto fail = [&](const std::string& what) {
        ok = false;
        std::printf("soak: FAIL: %s\n", what.c_str());
    };
    if (!WIFEXITED(gameStatus) || WEXITSTATUS(gameStatus) != 0)
        fail("the game ended with " + Status(gameStatus));
    for (const std::string& file : {gameErr, gameOut, log}) {
        const Findings f = Scan(file);
        if (f.count == 0) continue;
        fail(file + ": " + std::to_string(f.count) + " sanitizer or error lines, the first ones:");
        for (const auto& line : f.first) std::printf("    %s\n", line.c_str());
    }
    if (watch.checks == 0) fail("the save file was never seen");
    if (watch.failures || watch.backwards)
        fail(std::to_string(watch.failures) + " reads of the save did not parse, " +
             std::to_string(watch.backwards) + " went backwards");
    for (const auto& p : watch.problems) std::printf("    %s\n", p.c_str());
    if (watch.level != levels + 1)
        fail("the save ends at level " + std::to_string(watch.level) + ", not " + std::to_string(levels + 1));
    if (killPid >= 0) {
        const std::string out = ReadText(killOut);
        const bool passed =
            WIFEXITED(killStatus) && WEXITSTATUS(killStatus) == 0 && out.find("FAILED") == std::string::npos;
        if (!passed) fail("the kill test ended with " + Status(killStatus) + " (see " + killOut + ")");
        const Findings f = Scan(killErr);
        if (f.count) fail(killErr + ": " + std::to_string(f.count) + " sanitizer or error lines");
    }

    std::printf(
        "soak: the game: %d levels in %s wall, %s; %ld save checks, %ld unreadable, %ld backwards, last "
        "level %d; peak resident %.0f MB (largest child)\n",
        levels, Minutes(gameSeconds).c_str(), Status(gameStatus).c_str(), watch.checks, watch.failures,
        watch.backwards, watch.level, usage.ru_maxrss / 1024.0);
    if (killPid >= 0)
        std::printf("soak: the kill test: %d repetitions of 20 kills (%d kills) in %s, %s\n", killRepeats,
                    killRepeats * 20, Minutes(killSeconds).c_str(), Status(killStatus).c_str());
    std::printf("soak: %s\n", ok ? "PASS" : "FAIL");
    if (ok)
        fs::remove_all(work);
    else
        std::printf("soak: the runs' output is kept in %s\n", work.c_str());
    return ok ? 0 : 1;
}
