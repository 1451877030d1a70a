#pragma once
// Background scene loads, by name through the build list or by key through the catalogue
// (ContentLists.h).
//
//     auto op = SceneManager::LoadSceneAsync(world, "Level01");   // nullptr: not in the build list
//     op->SetAllowSceneActivation(false);                        // hold it back
//     … frames go on; op->Progress() rises to 0.9 and stays there …
//     op->SetAllowSceneActivation(true);                         // replaces the open scenes at the
//                                                                //   end of a frame; Progress() 1
//
// A worker thread reads the file, checks it, makes the components and decodes their assets into
// a blueprint; the main thread only instantiates the blueprint, at frame step 11, through
// World::ReplaceScenesAtEndOfFrame, so every object not marked to survive goes away and all
// Created hooks of the new scene run before any Enabled. A load whose content has errors never
// activates: Failed() turns true and Error() names every problem.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/scene/ContentError.h"
#include "platform/scene/ContentLists.h"
#include "platform/scene/SceneBlueprint.h"

namespace Platform {

enum class LoadSceneMode { Single };

class SceneLoadOperation : public std::enable_shared_from_this<SceneLoadOperation> {
public:
    SceneLoadOperation(World& world, std::string sceneName, std::string file);

    const std::string& SceneName() const { return _sceneName; }
    const std::string& File() const { return _file; }

    // 0 to 0.9 while the worker prepares the scene; 0.9 while it waits for activation; 1 once
    // the scene is open. A failed load keeps the value it had.
    float Progress() const { return _progress.load(std::memory_order_acquire); }
    // Prepared and waiting for activation (or already activated).
    bool IsReady() const { return _ready.load(std::memory_order_acquire); }
    // The scene has been opened.
    bool IsDone() const { return _done.load(std::memory_order_acquire); }
    bool Failed() const { return _failed.load(std::memory_order_acquire); }
    // Every problem, joined into one sentence; empty unless Failed().
    std::string Error() const;
    std::vector<ContentError> Errors() const;

    bool AllowSceneActivation() const { return _allow; }
    // Main thread. Allowing activation of a prepared scene asks for it at the end of this frame
    // (or of the next one, when another scene replacement is already waiting for this frame).
    void SetAllowSceneActivation(bool allow);
    bool ActivationRequested() const { return _activationRequested; }

    // Worker side: the scene manager's worker calls these from Run; a caller that prepares a
    // scene by other means (a tool, a test) may drive an operation with them directly.
    void Run(const std::string& contentRoot);
    // Progress of the preparation, 0 to 1; shown scaled to 0 to 0.9 and never backing down.
    void ReportProgress(float fraction);
    // The scene is prepared: progress 0.9, and activation follows once it is allowed.
    void Prepare(std::unique_ptr<SceneBlueprint> blueprint);
    void Fail(std::vector<ContentError> errors);

private:
    void TryActivate();

    World* _world;
    std::weak_ptr<MainThreadQueue> _queue;
    std::string _sceneName;
    std::string _file;
    std::atomic<float> _progress{0.0f};
    std::atomic<bool> _ready{false};
    std::atomic<bool> _done{false};
    std::atomic<bool> _failed{false};
    bool _allow = true;
    bool _activationRequested = false;
    mutable std::mutex _mutex;
    std::vector<ContentError> _errors;
    std::unique_ptr<SceneBlueprint> _blueprint;
};

// A check of content that the loads queued after it depend on (SceneManager::CheckContentAsync).
class ContentCheckOperation {
public:
    bool IsDone() const { return _done.load(std::memory_order_acquire); }
    // Done, with at least one problem.
    bool Failed() const;
    // Every problem found, in the check's order; empty until it is done.
    std::vector<ContentError> Errors() const;
    // Main thread: returns once the check is done (the browser runs the queued work meanwhile).
    void Wait() const;

    // Worker side.
    void Finish(std::vector<ContentError> errors);

private:
    std::atomic<bool> _done{false};
    mutable std::mutex _mutex;
    std::vector<ContentError> _errors;
};

class SceneManager {
public:
    // Starts loading the build-list scene of that name; nullptr when the list has none (nothing
    // is logged: the caller decides what that means).
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(World& world, std::string_view name,
                                                              LoadSceneMode mode = LoadSceneMode::Single);
    // Starts loading a scene file named by a catalogue entry (Addressables uses it).
    static std::shared_ptr<SceneLoadOperation> LoadEntryAsync(World& world, std::string name,
                                                              std::string file, int priority = 0);

    // The lists as read from the content root (read once; Reload reads them again). Problems in
    // them are logged once, as errors, when they are read.
    static const ContentLists& Lists();
    static void Reload();

    // Raised on the main thread with the scene's name each time a load starts (logs, tools, tests).
    static Event<void(std::string)>& LoadStarted();

    // Blocks until the worker has finished every queued load (tests, benchmarks, shutdown).
    static void WaitForWorker();

    // Runs `check` on the scene worker ahead of every load queued after this call, and returns
    // at once: the check runs beside the frames. A load prepared after a check that found
    // problems fails with those problems, so nothing of a broken file is ever opened; the caller
    // ends the run when the operation has Failed(). A new check replaces the last one, and so does
    // Reload (the content on disk may have changed).
    static std::shared_ptr<ContentCheckOperation> CheckContentAsync(
        std::function<std::vector<ContentError>()> check);

    // When set, every load is prepared before LoadSceneAsync / LoadEntryAsync return: the worker
    // still does the work, but the caller waits for it, so the scene is ready (progress 0.9) in
    // the frame that asked for it and, if allowed, opens at the end of the next one (the caller
    // may still hold activation back right after the call). Runs with
    // a fixed frame time set this: a load that took its wall-clock time would land on a frame that
    // depends on the machine's speed and load, and a simulated run would neither repeat itself nor
    // skip quickly through the frames spent waiting for the worker.
    static void SetLoadsFinishInTheirFrame(bool finish);
    static bool LoadsFinishInTheirFrame();
};

}  // namespace Platform
