#include "game/Game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <set>

#include <glm/gtc/constants.hpp>

#include "game/Autoplayer.h"
#include "game/LevelFigures.h"
#include "game/LevelLayout.h"
#include "game/LevelReport.h"
#include "game/LiveReload.h"
#include "game/Registration.h"
#include "gameplay/PlayerManager.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/AnalyticsUpload.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/app/PhysicsDebugOverlay.h"
#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/core/Startup.h"
#include "platform/io/ContentSearch.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/DataDirectoryLock.h"
#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "platform/io/Resources.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/scene/ContentError.h"
#include "platform/scene/ContentLists.h"
#include "platform/scene/SceneBlueprint.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ValidateContent.h"
#include "template/Game.h"
#include "template/scenes/SceneComponents.h"
#include "template/scenes/SceneHandler.h"

namespace Punchrun {
namespace {

// What one run of the game keeps between its start and its end.
struct RunState {
    // Held for the whole run: a second copy on the same data directory would overwrite this
    // one's progress with its own.
    std::unique_ptr<Platform::DataDirectoryLock> dataLock;
    std::shared_ptr<Platform::SceneLoadOperation> firstScene;
    bool firstSceneSeen = false;
    int levelsWon = 0;
    Platform::Subscription wins;
    Platform::Subscription loadFailures;
    std::string loadFailure;  // the first level load that failed ends the run
    std::shared_ptr<Autoplayer> autoplayer;
    std::unique_ptr<LiveReload> reload;
    std::unique_ptr<LevelFigures> figures;
    std::shared_ptr<Platform::ContentCheckOperation> contentCheck;
    bool contentProblemsShown = false;
};

RunState& Run() {
    static RunState state;
    return state;
}

// Start-up refuses content it could not play through: the lists must read without a problem and
// every scene they name must read as the loader will read it, with every prefab, material, mesh
// and clip it uses. A broken level is then a clear message at start instead of a failed load in
// the middle of a run. Only the lists are read before the first frame; the scenes are checked on
// the scene worker while the splash shows, ahead of every level load, and a load after a check
// that found a problem is refused (SceneManager::CheckContentAsync). The assets decoded by the
// check stay in the asset cache for the loads that follow.
bool ListsArePlayable(Platform::ContentLists& lists) {
    std::vector<Platform::ContentError> errors;
    lists = Platform::ReadContentLists(Platform::Resources::ContentRoot(), errors);
    for (const auto& p : Platform::ErrorTexts(errors)) std::fprintf(stderr, "punchrun: content: %s\n", p.c_str());
    return errors.empty();
}

// Every scene the lists name but `skip` (the one a load is already reading and checking), each
// problem once, in the lists' order. The scenes are read on a few threads at once (the asset
// cache is shared, and safe from any thread): a run that ends early waits for the check, and so
// does the first level's load.
std::vector<Platform::ContentError> CheckScenes(const std::string& root, const Platform::ContentLists& lists,
                                                const std::string& skip) {
    std::vector<std::string> files;
    std::set<std::string> seen{skip};
    for (const auto& scene : lists.scenes)
        if (seen.insert(scene.file).second) files.push_back(scene.file);
    for (const auto& entry : lists.catalog)
        if (seen.insert(entry.file).second) files.push_back(entry.file);

    std::vector<std::vector<Platform::ContentError>> found(files.size());
    const size_t readers = Platform::Jobs::Threaded() ? std::min<size_t>(4, files.size()) : 1;
    {
        std::vector<Platform::Job> jobs;
        for (size_t first = 0; first < readers; ++first)
            jobs.emplace_back([&, first] {
                for (size_t i = first; i < files.size(); i += readers) {
                    Platform::SceneReadOptions options;
                    options.contentRoot = root;
                    found[i] = Platform::ReadScene(files[i], options).errors;
                }
            });
    }  // each job waits for its reader
    std::vector<Platform::ContentError> problems;
    for (auto& errors : found)
        for (auto& e : errors)
            if (std::find(problems.begin(), problems.end(), e) == problems.end()) problems.push_back(std::move(e));
    return problems;
}

void StartContentCheck(RunState& run, Platform::ContentLists lists, std::string skip) {
    run.contentCheck = Platform::SceneManager::CheckContentAsync(
        [root = Platform::Resources::ContentRoot(), lists = std::move(lists), skip = std::move(skip)] {
            return CheckScenes(root, lists, skip);
        });
}

// Prints what the content check found, once; true when it found anything.
bool ReportContentProblems(RunState& run) {
    if (!run.contentCheck || !run.contentCheck->Failed()) return false;
    if (!run.contentProblemsShown)
        for (const auto& p : Platform::ErrorTexts(run.contentCheck->Errors()))
            std::fprintf(stderr, "punchrun: content: %s\n", p.c_str());
    run.contentProblemsShown = true;
    return true;
}

}  // namespace

std::optional<int> ChooseContentFolder(const Platform::AppOptions& o) {
    if (o.exportAnalytics) return std::nullopt;  // reads the data directory alone
    auto found = Platform::ContentSearch::Find(o.contentDir, Platform::ContentSearch::ExecutableDirectory());
    if (found.root.empty()) {
        std::fprintf(stderr, "punchrun: %s\n", found.error.c_str());
        return o.contentDir.empty() ? 1 : 2;
    }
    Platform::Resources::SetContentRoot(found.root);
    return std::nullopt;
}

std::optional<int> RunToolFlags(const Platform::AppOptions& o) {
    if (o.exportAnalytics) {
        if (!o.dataDir.empty()) Platform::DataDirectory::Set(o.dataDir);
        return Platform::AnalyticsQueue::ExportJsonLines(Platform::DataDirectory::Get(), std::cout) ? 0 : 1;
    }
    if (o.levelReportAsked) return RunLevelReport(o);
    if (o.validateContent) {
        RegisterAllComponents();
        const std::string root = Platform::Resources::ContentRoot();
        auto errors = Platform::ValidateContent(root, CheckLevelLayout);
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
    Platform::ContentLists lists;
    if (!ListsArePlayable(lists)) return false;
    auto dataLock = std::make_unique<Platform::DataDirectoryLock>();
    if (std::string error; !dataLock->Acquire(Platform::DataDirectory::Get(), error)) {
        std::fprintf(stderr, "punchrun: %s; only one copy may play on a data directory at a time\n", error.c_str());
        return false;
    }
    Platform::Startup::Reset();
    Tarnwell::Template::RegisterTemplateStartupWithScenes();
    Platform::Startup::Run(Platform::StartupMoment::BeforeAnyScene);
    Platform::Startup::Run(Platform::StartupMoment::AfterCodeLoaded);

    RunState& run = Run();
    run = RunState{};
    run.dataLock = std::move(dataLock);
    // Off unless an endpoint is configured; the worker only ever reads the queue.
    Platform::AnalyticsUpload::Start(app.options.analyticsEndpoint);
    if (app.options.physicsDebug) Platform::PhysicsDebugOverlay::Install(app.world);
    if (!app.options.levelFigures.empty()) run.figures = std::make_unique<LevelFigures>(app.options.levelFigures);
    if (app.options.watch) {
        std::string error;
        run.reload = LiveReload::Start(app.world, error);
        if (!run.reload) {
            std::fprintf(stderr, "punchrun: --watch: %s\n", error.c_str());
            return false;
        }
    }
    // The built-in player stands in for the finger: it feeds the same pointer path a touch does.
    if (app.options.autoplay) {
        Autoplayer::Tuning tuning;
        // The command line has already refused any other name.
        tuning.finalPolicy = Autoplayer::FinalPolicyNamed(app.options.autoplayFinal).value_or(tuning.finalPolicy);
        tuning.releaseShift = app.options.autoplayReleaseShift;
        run.autoplayer = std::make_shared<Autoplayer>(app.world, tuning);
        app.input.SetPointerSource(run.autoplayer);
    }
    // Nothing can go on from a level that did not load: the splash or the win screen would wait
    // for it for ever. The run ends with the loader's error line instead.
    run.loadFailures = Tarnwell::Template::SceneHandler::LevelLoadFailed.Subscribe([](int32_t, std::string why) {
        if (Run().loadFailure.empty()) Run().loadFailure = std::move(why);
    });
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
        // progress is not touched, whatever is won on the way.
        Tarnwell::Template::Game::KeepProgressInMemory();
        StartContentCheck(run, std::move(lists), "");
        Tarnwell::Template::SceneHandler::LoadLevel(*app.options.level, true);
        return true;
    }
    const auto& scenes = Platform::SceneManager::Lists().scenes;
    if (scenes.empty()) {
        std::fprintf(stderr, "punchrun: the build list content/scenes.json names no scene to start from\n");
        return false;
    }
    // The first scene (the splash) is small and the window shows nothing until it is open: it is
    // prepared right here, opens at the end of the first frame, and is what the first presented
    // frame shows.
    const bool finishInFrame = Platform::SceneManager::LoadsFinishInTheirFrame();
    Platform::SceneManager::SetLoadsFinishInTheirFrame(true);
    run.firstScene = Platform::SceneManager::LoadSceneAsync(app.world, scenes.front().name);
    Platform::SceneManager::SetLoadsFinishInTheirFrame(finishInFrame);
    if (!run.firstScene) {
        std::fprintf(stderr, "punchrun: cannot load the first scene '%s'\n", scenes.front().name.c_str());
        return false;
    }
    // The first scene's own load has read and checked it.
    StartContentCheck(run, std::move(lists), scenes.front().file);
    return true;
}

int StopGame(int code) {
    RunState& run = Run();
    // A run may end before the check is done (a frame limit, a quit on the splash): broken
    // content still ends it with exit code 1 and the problems named.
    if (run.contentCheck) run.contentCheck->Wait();
    if (ReportContentProblems(run) && code == 0) code = 1;
    Platform::AnalyticsUpload::Stop();
    run = RunState{};
    return code;
}

bool FirstSceneShowing(Platform::AppContext&) {
    const RunState& run = Run();
    return !run.firstScene || run.firstScene->IsDone() || run.firstScene->Failed();
}

const Autoplayer* RunningAutoplayer() {
    return Run().autoplayer.get();
}

// Kinematic bodies and triggers further than this from the player, both fists and every awake
// ragdoll leave the physics world until one comes near: past the fog's end (170 units) with room
// to spare, and further than a fist flies in the steps it takes them to come back. (A radius
// worked out from the punch's reach alone, about 26 units on Level12, let the player walk into a
// felled enemy still standing in the playthrough test; it is not used.) Settling bodies the
// camera cannot see sleep when neither the player nor a fist is within the sleep reach, and
// Bullet wakes whatever is touched.
constexpr float kWakeRadius = 200.0f;
constexpr float kSleepReach = 10.0f;

// Animators further than this from the player and both fists only keep their clocks: beyond the
// wake radius (every bone the physics world holds is posed) by more than an enemy's size and a
// frame's travel of a fist, and so past the fog's end as well.
constexpr float kPoseRadius = kWakeRadius + 30.0f;

void WatchThePlayer(Platform::World& world) {
    std::vector<const Platform::Transform*> foci;
    if (const PlayerManager* player = PlayerManager::Instance.TryGet()) {
        foci.push_back(&player->GetTransform());
        for (const auto& arm : {player->rightArm, player->leftArm})
            if (const Platform::PathMesh* mesh = arm.TryGet())
                if (const Platform::SplineFollower* fist = mesh->EndFollower()) foci.push_back(&fist->GetTransform());
    }
    if (auto* animators = world.GetSystem<Platform::AnimatorSystem>()) animators->SetFoci(foci, kPoseRadius);
    auto* physics = world.GetSystem<Platform::PhysicsSystem>();
    if (!physics) return;
    physics->SetWakeFoci(std::move(foci), kWakeRadius);
    const Platform::Camera* eye = Platform::Camera::MainOf(world);
    float halfAngle = 0.0f;
    if (eye) {
        // The cone through the screen's corners.
        const glm::mat4 projection = eye->ProjectionMatrix();
        halfAngle = std::atan(std::hypot(1.0f / projection[0][0], 1.0f / projection[1][1]));
        // No screen yet (a run inside a test): the whole half space in front of the camera.
        if (!std::isfinite(halfAngle)) halfAngle = glm::half_pi<float>();
    }
    physics->SetSleepOutOfSight(eye ? &eye->GetTransform() : nullptr, halfAngle, kWakeRadius, kSleepReach);
}

const LiveReload* RunningLiveReload() {
    return Run().reload.get();
}

std::optional<int> GameDone(Platform::AppContext& app) {
    RunState& run = Run();
    WatchThePlayer(app.world);
    if (ReportContentProblems(run)) return 1;
    if (!run.loadFailure.empty()) {
        std::fprintf(stderr, "punchrun: %s\n", run.loadFailure.c_str());
        return 1;
    }
    if (run.reload) run.reload->AfterFrame();
    if (run.figures && !run.figures->AfterFrame(app.world, run.autoplayer.get())) return 1;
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
