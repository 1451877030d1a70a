// punchrun: the game binary. Parses the command line, serves the one-shot tool flags, and runs
// the application loop with the game set up at its start.
#include <cstdio>

#include "game/Game.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"

int main(int argc, char** argv) {
    Platform::AppOptions options;
    Platform::ParseResult parsed = Platform::ParseCommandLine(argc, argv, options);
    if (parsed.exit) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    if (auto code = Punchrun::ChooseContentFolder(options)) return *code;
    if (auto code = Punchrun::RunToolFlags(options)) return *code;
    if (auto code = Punchrun::RefuseUnservedFlags(options)) return *code;

    Platform::AppHooks hooks;
    hooks.start = [](Platform::AppContext& app) { return Punchrun::StartGame(app); };
    hooks.done = [](Platform::AppContext& app) { return Punchrun::GameDone(app); };
    hooks.showing = [](Platform::AppContext& app) { return Punchrun::FirstSceneShowing(app); };
    // What the last frames queued goes out when the world is gone, within the settings' short
    // deadline.
    hooks.stop = [](int code) { return Punchrun::StopGame(code); };
    hooks.lastRun = true;
    return Platform::RunApp(options, hooks);
}
