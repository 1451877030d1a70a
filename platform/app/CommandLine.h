#pragma once
// The game's command line. Every flag is documented by `punchrun --help`; a bad flag or value
// ends the program with exit code 2 and a message naming it.
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct AppOptions {
    std::string dataDir;         // empty: the per-user data directory
    std::string contentDir;      // empty: looked for beside the binary (see ContentSearch)
    bool headless = false;       // SDL's offscreen driver: real GL, no visible window
    bool noRender = false;       // no GL at all: a null device for fast simulation
    bool gles = false;           // OpenGL ES 3.0 instead of OpenGL 3.3 core
    std::optional<double> fixedDt;
    std::optional<long long> frames;
    std::optional<int> levels;
    std::optional<int> level;    // start at level N through the loading scene (saved progress untouched)
    bool autoplay = false;
    // What the built-in player does past the finish line: "best" or "none" (implies autoplay).
    std::string autoplayFinal = "best";
    std::string screenshot;
    std::string record;
    std::string replay;
    bool validateContent = false;
    bool exportAnalytics = false;
    bool physicsDebug = false;
    std::string logFile;
    // Development: one line per frame (timings, the active scene; resident memory when the scene
    // changes) for the benchmarks that measure the whole game from outside.
    std::string frameStats;
    // Development: rebuild the running scene when a file it uses under content/ changes.
    bool watch = false;
    // "N" or "all": play, tabulate and map levels with the built-in player (see game/LevelReport.h).
    std::string levelReport;
    bool levelReportAsked = false;  // given, even with an empty value (which is refused)
    std::string reportDir;
    int autoplayReleaseShift = 0;  // frames off the built-in player's chosen release
    std::string levelFigures;      // where the figures of the first level played go (JSON)
    int width = 540;
    int height = 960;
    // "auto" (from the GPU the driver reports), "low" or "high": multisampling and shadow detail.
    std::string quality = "auto";
    bool sizeGiven = false;  // --width or --height was given: a remembered window size does not apply
};

struct ParseResult {
    bool exit = false;  // the program should stop now with exitCode (help, or a bad flag)
    int exitCode = 0;
    std::string message;  // what to print (help text to stdout, an error to stderr)
};

ParseResult ParseCommandLine(int argc, const char* const* argv, AppOptions& out);

}  // namespace Platform
