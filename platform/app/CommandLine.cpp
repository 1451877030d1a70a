/*
 * Turns the program's arguments into an AppOptions, with CLI11 doing the parsing, the checks on
 * single values and the help text. Options are bound to fields, so a flag that isn't given leaves
 * its field at the default. After the parse come the facts a field alone can't show, such as
 * whether an option was given at all, and the checks that involve two options. The outcome is a
 * ParseResult: by default the program carries on, while help and version ask for exit code 0 and a
 * refused command line for 2, with the text to print.
 */
#include "platform/app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cmath>

#include "platform/core/BuildInfo.h"

namespace Platform {

// Nothing is printed and the process isn't ended here: the caller acts on exit, exitCode and
// message. When a check after the parse refuses, o has already been filled, so exit has to be
// looked at before o is used.
ParseResult ParseCommandLine(int argc, const char* const* argv, AppOptions& o) {
    CLI::App app{"punchrun: walk the track, hold to stretch both arms back, release to punch."};
    app.set_version_flag("--version", BuildInfo::VersionLine("punchrun"), "Print the version and the git revision it was built from");
    app.add_option("--data-dir", o.dataDir, "Persistent data directory (default: the per-user app directory)");
    app.add_option("--content-dir", o.contentDir,
                   "The game's content folder (default: ../share/punchrun/content from the binary, then beside it)")
        ->type_name("DIR");
    app.add_flag("--headless", o.headless, "No visible window: SDL's offscreen driver with a real GL context");
    app.add_flag("--no-render", o.noRender, "No GL at all (null device), for fast simulation");
    app.add_flag("--gles", o.gles, "Use an OpenGL ES 3.0 context instead of OpenGL 3.3 core");
    // Both bounds are included, so 1e-5 and 1 pass while 0 is refused. The optional stays empty
    // without the flag, which keeps "no fixed step" apart from any number.
    app.add_option("--fixed-dt", o.fixedDt, "Every frame advances by exactly SECONDS (deterministic)")
        ->check(CLI::Range(1e-5, 1.0))
        ->type_name("SECONDS");
    app.add_option("--frames", o.frames, "Exit 0 after N frames")->check(CLI::PositiveNumber)->type_name("N");
    app.add_option("--levels", o.levels, "Exit 0 after N levels have been won")->check(CLI::PositiveNumber)->type_name("N");
    app.add_option("--level", o.level, "Start at level N through the loading scene (saved progress is not changed)")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
    app.add_flag("--autoplay", o.autoplay, "A built-in player plays");
    // The pointer is kept because the field starts as "best": its value can't tell
    // --autoplay-final best from no flag at all, while count() can.
    auto* autoplayFinal =
        app.add_option("--autoplay-final", o.autoplayFinal,
                       "What the built-in player does past the finish line: best (a well-timed final "
                       "stretch) or none (never presses there); implies --autoplay")
            ->check(CLI::IsMember({"best", "none"}))
            ->type_name("POLICY");
    app.add_option("--screenshot", o.screenshot, "With --frames N: write frame N as a PNG to FILE, then exit")
        ->type_name("FILE");
    app.add_option("--record", o.record, "Record the pointer's timeline by frame into FILE")->type_name("FILE");
    app.add_option("--replay", o.replay, "Replay a pointer timeline recorded with --record")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    app.add_flag("--validate-content", o.validateContent, "Check every file under content/, print every error, exit 1 if any");
    app.add_flag("--export-analytics", o.exportAnalytics, "Print the queued analytics calls as JSON lines, oldest first");
    app.add_flag("--physics-debug", o.physicsDebug, "Draw collider outlines");
    app.add_option("--log-file", o.logFile, "Also write every log line to FILE")->type_name("FILE");
    app.add_option("--frame-stats", o.frameStats,
                   "Development: write one line per frame to FILE (frame, active scene, CPU and wall ms, end "
                   "time; resident KB when the scene changes)")
        ->type_name("FILE");
    app.add_flag("--watch", o.watch,
                 "Development: watch content/ and rebuild the running scene when a file it uses changes; "
                 "a broken edit keeps the old one and lists its errors on screen");
    auto* levelReport = app.add_option("--level-report", o.levelReport,
                   "Play level N (or all) with the built-in player in several ways, print a table and write "
                   "a top-down map level-<scene>.png of each")
        ->type_name("N|all");
    app.add_option("--report-dir", o.reportDir, "Where --level-report writes its maps (default: the current directory)")
        ->type_name("DIR");
    app.add_option("--autoplay-release-shift", o.autoplayReleaseShift,
                   "Development: the built-in player lifts FRAMES before (negative) or after (positive) the "
                   "release it would choose in play")
        ->check(CLI::Range(-60, 60))
        ->type_name("FRAMES");
    app.add_option("--level-figures", o.levelFigures,
                   "Development: write the figures of the first level played (time, punches, bumps, coins) "
                   "to FILE as JSON")
        ->type_name("FILE");
    auto* width = app.add_option("--width", o.width, "Window width in pixels (default 540, or as last left)")
                      ->check(CLI::Range(64, 8192));
    auto* height = app.add_option("--height", o.height, "Window height in pixels (default 960, or as last left)")
                       ->check(CLI::Range(64, 8192));
    // Letter case is ignored in the match, so HIGH passes as high does, while medium is refused.
    app.add_option("--quality", o.quality,
                   "Rendering quality: auto (low on a software renderer, high on a GPU), low or high")
        ->check(CLI::IsMember({"auto", "low", "high"}, CLI::ignore_case))
        ->type_name("TIER");
    app.get_formatter()->column_width(34);

    ParseResult r;
    try {
        app.parse(argc, argv);
        // A throw from parse skips these two lines, so the counts are read from a finished parse.
        if (autoplayFinal->count() > 0) o.autoplay = true;
        o.levelReportAsked = levelReport->count() > 0;
    } catch (const CLI::CallForHelp&) {
        // CLI11 reports help and version as exceptions derived from ParseError, so their handlers
        // have to stand before the general one. Below it, --help would end with code 2 like a
        // mistake.
        r.exit = true;
        r.exitCode = 0;
        r.message = app.help();
        return r;
    } catch (const CLI::CallForVersion&) {
        r.exit = true;
        r.exitCode = 0;
        r.message = BuildInfo::VersionLine("punchrun") + "\n";
        return r;
    } catch (const CLI::ParseError& e) {
        r.exit = true;
        r.exitCode = 2;
        r.message = std::string("punchrun: ") + e.what() + "\nRun with --help for the list of flags.\n";
        return r;
    }
    // One of the two is enough, and giving the default counts too: --width 540 sets this although
    // width is 540 either way.
    o.sizeGiven = width->count() > 0 || height->count() > 0;
    // A range check lets NaN through (every comparison with it is false), and a frame time of
    // NaN would never add up to the end of anything.
    if (o.fixedDt && !std::isfinite(*o.fixedDt)) {
        r.exit = true;
        r.exitCode = 2;
        r.message = "punchrun: --fixed-dt: SECONDS must be a number from 1e-05 to 1\nRun with --help for the list of flags.\n";
    } else if (!o.screenshot.empty() && !o.frames) {
        // The checks form one chain, so at most one message comes out: --screenshot a.png
        // --no-render without --frames is told about --frames first.
        r.exit = true;
        r.exitCode = 2;
        r.message = "punchrun: --screenshot needs --frames N (the frame to capture)\n";
    } else if (!o.screenshot.empty() && o.noRender) {
        r.exit = true;
        r.exitCode = 2;
        r.message = "punchrun: --screenshot cannot be used with --no-render (nothing is drawn)\n";
    } else if (!o.record.empty() && !o.replay.empty()) {
        r.exit = true;
        r.exitCode = 2;
        r.message = "punchrun: --record and --replay cannot be used together\n";
    }
    return r;
}

}  // namespace Platform
