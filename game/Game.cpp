#include "game/Game.h"

#include <cstdio>
#include <iostream>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/render/Camera.h"

namespace Punchrun {

std::optional<int> RunToolFlags(const Platform::AppOptions& o) {
    if (o.exportAnalytics) {
        if (!o.dataDir.empty()) Platform::DataDirectory::Set(o.dataDir);
        return Platform::AnalyticsQueue::ExportJsonLines(Platform::DataDirectory::Get(), std::cout) ? 0 : 1;
    }
    return std::nullopt;
}

std::optional<int> RefuseUnservedFlags(const Platform::AppOptions& o) {
    auto refuse = [](const char* flag, const char* why) {
        std::fprintf(stderr, "punchrun: %s is not available in this build yet: %s\n", flag, why);
        return 2;
    };
    if (o.autoplay) return refuse("--autoplay", "the built-in player comes with the game's levels");
    if (o.levels) return refuse("--levels", "it counts won levels, which come with the game's levels");
    if (o.level) return refuse("--level", "it needs the level catalogue and the loading scene");
    if (o.validateContent) return refuse("--validate-content", "it needs the scene loader");
    if (o.physicsDebug) return refuse("--physics-debug", "it needs the physics world");
    return std::nullopt;
}

bool StartGame(Platform::AppContext& app) {
    // An empty scene with a camera until the game's scenes are wired in.
    Platform::Object& camera = app.world.CreateObject("Main Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<Platform::Camera>();
    return true;
}

bool GameDone(Platform::AppContext&) { return false; }

}  // namespace Punchrun
