#include "game/Game.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "game/Autoplayer.h"
#include "game/Registration.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/AnalyticsUpload.h"
#include "platform/app/PhysicsDebugOverlay.h"
#include "platform/core/Log.h"
#include "platform/core/Startup.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "platform/io/Resources.h"
#include "platform/scene/ContentError.h"
#include "platform/scene/ContentLists.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ValidateContent.h"
#include "template/Game.h"
#include "template/scenes/SceneComponents.h"
#include "template/scenes/SceneHandler.h"

namespace Punchrun {
namespace {

// What one run of the game keeps between its start and its end.
struct RunState {
    std::shared_ptr<Platform::SceneLoadOperation> firstScene;
    bool firstSceneSeen = false;
    int levelsWon = 0;
    Platform::Subscription wins;
    std::shared_ptr<Autoplayer> autoplayer;
};

RunState& Run() {
    static RunState state;
    return state;
}

// Start-up refuses content it could not play through: the lists must read without a problem and
// every scene they name must be a JSON file that parses. (Full validation of every scene is
// --validate-content's job; reading each file once here costs milliseconds and turns a broken
// level into a clear message at start instead of a failed load in the middle of a run.)
bool ContentIsPlayable() {
    const std::string root = Platform::Resources::ContentRoot();
    std::vector<Platform::ContentError> errors;
    Platform::ContentLists lists = Platform::ReadContentLists(root, errors);
    std::vector<std::string> problems = Platform::ErrorTexts(errors);
    auto checkFile = [&](const std::string& file) {
        std::string text, error;
        nlohmann::json parsed;
        if (!Platform::Files::ReadText(Platform::Files::Join(root, file), text, &error))
            problems.push_back(file + ": cannot be read: " + error);
        else if (!Platform::Json::Parse(text, parsed, error))
            problems.push_back(file + ": not valid JSON: " + error);
        else if (!parsed.is_object() || !parsed.contains("objects") || !parsed["objects"].is_array())
            problems.push_back(file + ": not a scene (no \"objects\" list)");
    };
    for (const auto& scene : lists.scenes) checkFile(scene.file);
    for (const auto& entry : lists.catalog) checkFile(entry.file);
    for (const auto& p : problems) std::fprintf(stderr, "punchrun: content: %s\n", p.c_str());
    return problems.empty();
}

}  // namespace

std::optional<int> RunToolFlags(const Platform::AppOptions& o) {
    if (o.exportAnalytics) {
        if (!o.dataDir.empty()) Platform::DataDirectory::Set(o.dataDir);
        return Platform::AnalyticsQueue::ExportJsonLines(Platform::DataDirectory::Get(), std::cout) ? 0 : 1;
    }
    if (o.validateContent) {
        RegisterAllComponents();
        const std::string root = Platform::Resources::ContentRoot();
        auto errors = Platform::ValidateContent(root);
        for (const auto& line : Platform::ErrorTexts(errors)) std::cout << line << "\n";
        if (errors.empty()) std::cout << "content: no errors in " << root << "\n";
        return errors.empty() ? 0 : 1;
    }
    return std::nullopt;
}

std::optional<int> RefuseUnservedFlags(const Platform::AppOptions&) {
    // Every flag is served. One that is not yet is refused here, before any window opens, with
    // "punchrun: <flag> is not available in this build yet: <why>" on stderr and exit code 2.
    return std::nullopt;
}

bool StartGame(Platform::AppContext& app) {
    RegisterAllComponents();
    if (!ContentIsPlayable()) return false;
    Platform::Startup::Reset();
    Tarnwell::Template::RegisterTemplateStartupWithScenes();
    Platform::Startup::Run(Platform::StartupMoment::BeforeAnyScene);
    Platform::Startup::Run(Platform::StartupMoment::AfterCodeLoaded);

    RunState& run = Run();
    run = RunState{};
    // Off unless an endpoint is configured; the worker only ever reads the queue.
    Platform::AnalyticsUpload::Start(app.options.analyticsEndpoint);
    if (app.options.physicsDebug) Platform::PhysicsDebugOverlay::Install(app.world);
    // The built-in player stands in for the finger: it feeds the same pointer path a touch does.
    if (app.options.autoplay) {
        run.autoplayer = std::make_shared<Autoplayer>(app.world);
        app.input.SetPointerSource(run.autoplayer);
    }
    if (app.options.levels) {
        run.wins = Tarnwell::Template::Game::LevelData().StateChanged.Subscribe(
            [](Tarnwell::Template::LevelState state, Tarnwell::Template::LevelData& data) {
                if (state == Tarnwell::Template::LevelState::Ended &&
                    data.Result() == Tarnwell::Template::GameResult::Win)
                    ++Run().levelsWon;
            });
    }

    if (app.options.level) {
        // A development shortcut: straight into level N through the loading scene; the saved
        // progress is not touched.
        Tarnwell::Template::SceneHandler::LoadLevel(*app.options.level, true);
        return true;
    }
    const auto& scenes = Platform::SceneManager::Lists().scenes;
    if (scenes.empty()) {
        std::fprintf(stderr, "punchrun: the build list content/scenes.json names no scene to start from\n");
        return false;
    }
    run.firstScene = Platform::SceneManager::LoadSceneAsync(app.world, scenes.front().name);
    if (!run.firstScene) {
        std::fprintf(stderr, "punchrun: cannot load the first scene '%s'\n", scenes.front().name.c_str());
        return false;
    }
    return true;
}

void StopGame() {
    Platform::AnalyticsUpload::Stop();
    Run() = RunState{};
}

const Autoplayer* RunningAutoplayer() {
    return Run().autoplayer.get();
}

std::optional<int> GameDone(Platform::AppContext& app) {
    RunState& run = Run();
    if (run.firstScene && !run.firstSceneSeen) {
        if (run.firstScene->Failed()) {
            std::fprintf(stderr, "punchrun: the first scene '%s' cannot be opened: %s\n",
                         run.firstScene->SceneName().c_str(), run.firstScene->Error().c_str());
            return 1;
        }
        if (run.firstScene->IsDone()) {
            run.firstSceneSeen = true;
            Platform::Startup::Run(Platform::StartupMoment::AfterFirstScene);
        }
    }
    if (app.options.levels && run.levelsWon >= *app.options.levels) return 0;
    // A run that has to win N levels gives up on a level the built-in player cannot win, rather
    // than playing it for ever.
    if (app.options.levels && run.autoplayer && !run.autoplayer->Stuck().empty()) {
        std::fprintf(stderr, "punchrun: %s\n", run.autoplayer->Stuck().c_str());
        return 1;
    }
    return std::nullopt;
}

}  // namespace Punchrun
