#include "platform/app/CommandLine.h"

#include <CLI/CLI.hpp>

#include "platform/analytics/AnalyticsSettings.h"

namespace Platform {

ParseResult ParseCommandLine(int argc, const char* const* argv, AppOptions& o) {
    CLI::App app{"punchrun: walk the track, hold to stretch both arms back, release to punch."};
    app.set_version_flag("--version", "punchrun 0.1");
    app.add_option("--data-dir", o.dataDir, "Persistent data directory (default: the per-user app directory)");
    app.add_flag("--headless", o.headless, "No visible window: SDL's offscreen driver with a real GL context");
    app.add_flag("--no-render", o.noRender, "No GL at all (null device), for fast simulation");
    app.add_flag("--gles", o.gles, "Use an OpenGL ES 3.0 context instead of OpenGL 3.3 core");
    app.add_option("--fixed-dt", o.fixedDt, "Every frame advances by exactly SECONDS (deterministic)")
        ->check(CLI::Range(1e-5, 1.0))
        ->type_name("SECONDS");
    app.add_option("--frames", o.frames, "Exit 0 after N frames")->check(CLI::PositiveNumber)->type_name("N");
    app.add_option("--levels", o.levels, "Exit 0 after N levels have been won")->check(CLI::PositiveNumber)->type_name("N");
    app.add_option("--level", o.level, "Start at level N through the loading scene (saved progress is not changed)")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
    app.add_flag("--autoplay", o.autoplay, "A built-in player plays");
    app.add_option("--screenshot", o.screenshot, "With --frames N: write frame N as a PNG to FILE, then exit")
        ->type_name("FILE");
    app.add_option("--record", o.record, "Record the pointer's timeline by frame into FILE")->type_name("FILE");
    app.add_option("--replay", o.replay, "Replay a pointer timeline recorded with --record")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    app.add_flag("--validate-content", o.validateContent, "Check every file under content/, print every error, exit 1 if any");
    app.add_flag("--export-analytics", o.exportAnalytics, "Print the analytics events not yet delivered as JSON lines, oldest first");
    app.add_option("--analytics-endpoint", o.analyticsEndpoint,
                   "Send queued analytics events to URL (overrides the analytics settings)")
        ->check([](const std::string& url) {
            std::string why;
            return IsUploadEndpoint(url, why) ? std::string() : why;
        })
        ->type_name("URL");
    app.add_flag("--physics-debug", o.physicsDebug, "Draw collider outlines");
    app.add_option("--log-file", o.logFile, "Also write every log line to FILE")->type_name("FILE");
    app.add_option("--frame-stats", o.frameStats,
                   "Development: write one line per frame to FILE (frame, active scene, CPU and wall ms, end "
                   "time; resident KB when the scene changes)")
        ->type_name("FILE");
    app.add_option("--width", o.width, "Window width in pixels (default 540)")->check(CLI::Range(64, 8192));
    app.add_option("--height", o.height, "Window height in pixels (default 960)")->check(CLI::Range(64, 8192));
    app.get_formatter()->column_width(34);

    ParseResult r;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        r.exit = true;
        r.exitCode = 0;
        r.message = app.help();
        return r;
    } catch (const CLI::CallForVersion&) {
        r.exit = true;
        r.exitCode = 0;
        r.message = "punchrun 0.1\n";
        return r;
    } catch (const CLI::ParseError& e) {
        r.exit = true;
        r.exitCode = 2;
        r.message = std::string("punchrun: ") + e.what() + "\nRun with --help for the list of flags.\n";
        return r;
    }
    if (!o.screenshot.empty() && !o.frames) {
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
