/*
 * Takes a scene load from the request to the opened scene. A load is queued on the SceneWorker,
 * where Run reads the file and ends in either Fail or Prepare. Prepare posts TryActivate to the
 * main thread's queue; that asks the world to replace its scenes, and the replacement's callback
 * instantiates the blueprint. The two threads share atomics for the state and one mutex for errors
 * and blueprint. Content checks go through the same worker, so a load can look up the latest
 * result before it reads anything.
 */
#include "platform/scene/SceneManager.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "platform/scene/SceneWorker.h"

namespace Platform {
namespace {

std::atomic<bool> loadsFinishInTheirFrame{false};

struct ListsState {
    std::mutex mutex;
    std::unique_ptr<ContentLists> lists;
};
ListsState& Lists() {
    static ListsState state;
    return state;
}

// The last content check asked for; loads prepared after it refuse to open what it refused.
struct CheckState {
    std::mutex mutex;
    std::shared_ptr<ContentCheckOperation> check;
};
CheckState& Check() {
    static CheckState state;
    return state;
}

// What the content check found, for a load the worker is about to prepare. The check runs
// ahead of every load queued after it on the same worker, so by then it is done.
std::vector<ContentError> RefusedByCheck() {
    // The pointer is copied under the lock and read after it, so a new check or a Reload may
    // replace the shared one meanwhile. Without a check the list is empty and the load goes ahead.
    std::shared_ptr<ContentCheckOperation> check;
    {
        std::lock_guard lock(Check().mutex);
        check = Check().check;
    }
    return check ? check->Errors() : std::vector<ContentError>{};
}

std::string JoinErrors(const std::vector<ContentError>& errors) {
    std::string out;
    for (const auto& e : errors) out += (out.empty() ? "" : "; ") + e.Text();
    return out;
}

}  // namespace

// The queue is held weakly because preparation may end after the queue is gone; Prepare then posts
// nothing.
SceneLoadOperation::SceneLoadOperation(World& world, std::string sceneName, std::string file)
    : _world(&world), _queue(world.Queue()), _sceneName(std::move(sceneName)), _file(std::move(file)) {}

std::string SceneLoadOperation::Error() const {
    std::lock_guard lock(_mutex);
    return JoinErrors(_errors);
}

std::vector<ContentError> SceneLoadOperation::Errors() const {
    std::lock_guard lock(_mutex);
    return _errors;
}

void SceneLoadOperation::Fail(std::vector<ContentError> errors) {
    {
        std::lock_guard lock(_mutex);
        _errors = std::move(errors);
    }
    // Set after the errors are stored: a thread that sees Failed() true also finds the list
    // filled.
    _failed.store(true, std::memory_order_release);
}

void SceneLoadOperation::ReportProgress(float fraction) {
    // Leave 0.9 to mean "prepared".
    float value = std::clamp(0.9f * fraction, 0.0f, 0.89f);
    float current = _progress.load(std::memory_order_relaxed);
    // A failed exchange reloads `current`, so the loop ends once the stored value is at least as
    // high. A fraction of 0.5 shows as 0.45; a fraction of 1 would give 0.9 and is cut to 0.89.
    while (value > current && !_progress.compare_exchange_weak(current, value, std::memory_order_acq_rel)) {
    }
}

void SceneLoadOperation::Prepare(std::unique_ptr<SceneBlueprint> blueprint) {
    {
        std::lock_guard lock(_mutex);
        _blueprint = std::move(blueprint);
    }
    // Ready before 0.9: whoever sees 0.9 may ask for activation and must find the scene ready.
    _ready.store(true, std::memory_order_release);
    _progress.store(0.9f, std::memory_order_release);
    // The posted call owns a reference, so the operation lives until it has run even if the caller
    // dropped its own. TryActivate touches the world and unguarded flags, hence the trip through
    // the queue.
    if (auto queue = _queue.lock()) queue->Post([self = shared_from_this()] { self->TryActivate(); });
}

void SceneLoadOperation::Run(const std::string& contentRoot) {
    // A refused load ends here with the check's errors and its file is never read.
    if (auto refused = RefusedByCheck(); !refused.empty()) {
        Fail(std::move(refused));
        return;
    }
    SceneReadOptions options;
    options.contentRoot = contentRoot;
    options.progress = [this](float fraction) { ReportProgress(fraction); };
    SceneReadResult result;
    // An exception becomes an ordinary content error, so the load ends as failed instead of the
    // exception leaving Run.
    try {
        result = ReadScene(_file, options);
    } catch (const std::exception& e) {
        result.errors.push_back({_file, "", "", "", std::string("reading failed: ") + e.what()});
    }
    if (!result.Ok())
        Fail(std::move(result.errors));
    else
        Prepare(std::move(result.blueprint));
}

void SceneLoadOperation::SetAllowSceneActivation(bool allow) {
    _allow = allow;
    if (allow) TryActivate();
}

void SceneLoadOperation::TryActivate() {
    // Reached from Prepare's post, from SetAllowSceneActivation and from the retry below, in no
    // fixed order. Calls that come too early do nothing, and `_activationRequested` keeps the
    // replacement from being asked for twice.
    if (!_allow || _activationRequested || !IsReady() || Failed()) return;
    if (_world->SceneReplacementPending()) {
        // Another scene opens at the end of this frame; this one follows a frame later.
        _world->Post([self = shared_from_this()] { self->TryActivate(); });
        return;
    }
    _activationRequested = true;
    _world->ReplaceScenesAtEndOfFrame(_sceneName, [self = shared_from_this()](World& world, Scene&) {
        std::unique_ptr<SceneBlueprint> blueprint;
        {
            // The lock covers only the move. Instantiating runs component hooks, and one that
            // asked this operation for Error() would lock the same mutex again.
            std::lock_guard lock(self->_mutex);
            blueprint = std::move(self->_blueprint);
        }
        if (blueprint) blueprint->Instantiate(world);
        // Both are set after the objects exist, progress first, so whoever sees IsDone() also
        // reads a progress of 1.
        self->_progress.store(1.0f, std::memory_order_release);
        self->_done.store(true, std::memory_order_release);
    });
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(World& world, std::string_view name,
                                                                 LoadSceneMode) {
    const BuildListEntry* entry = Lists().FindScene(name);
    if (!entry) return nullptr;
    return LoadEntryAsync(world, entry->name, entry->file);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadEntryAsync(World& world, std::string name,
                                                                 std::string file, int priority) {
    auto op = std::make_shared<SceneLoadOperation>(world, std::move(name), std::move(file));
    SceneWorker::Add(op, Resources::ContentRoot(), priority);
    // Waiting here prepares the scene but does not open it: activation is only posted. LoadStarted
    // is raised after the wait, so in this mode its listeners hear of a load that has already been
    // prepared or has failed.
    if (LoadsFinishInTheirFrame()) SceneWorker::WaitIdle();
    LoadStarted().Raise(op->SceneName());
    return op;
}

const ContentLists& SceneManager::Lists() {
    auto& state = Platform::Lists();
    std::lock_guard lock(state.mutex);
    // Read on first use and again after a Reload. A list with problems is kept too, so they are
    // logged once per read.
    if (!state.lists) {
        std::vector<ContentError> errors;
        state.lists = std::make_unique<ContentLists>(ReadContentLists(Resources::ContentRoot(), errors));
        for (const auto& e : errors) Log::Error(e.Text());
    }
    return *state.lists;
}

// Destroys the lists, so a reference or entry pointer obtained from Lists() must not be kept
// across this call. The two locks are taken one after the other, never together.
void SceneManager::Reload() {
    {
        auto& state = Platform::Lists();
        std::lock_guard lock(state.mutex);
        state.lists.reset();
    }
    std::lock_guard lock(Check().mutex);
    Check().check.reset();
}

Event<void(std::string)>& SceneManager::LoadStarted() {
    static Event<void(std::string)> started;
    return started;
}

void SceneManager::WaitForWorker() {
    SceneWorker::WaitIdle();
}

bool ContentCheckOperation::Failed() const {
    if (!IsDone()) return false;
    std::lock_guard lock(_mutex);
    return !_errors.empty();
}

std::vector<ContentError> ContentCheckOperation::Errors() const {
    if (!IsDone()) return {};
    std::lock_guard lock(_mutex);
    return _errors;
}

void ContentCheckOperation::Wait() const {
    while (!IsDone()) SceneWorker::WaitIdle();
}

void ContentCheckOperation::Finish(std::vector<ContentError> errors) {
    {
        std::lock_guard lock(_mutex);
        _errors = std::move(errors);
    }
    _done.store(true, std::memory_order_release);
}

std::shared_ptr<ContentCheckOperation> SceneManager::CheckContentAsync(
    std::function<std::vector<ContentError>()> check) {
    auto op = std::make_shared<ContentCheckOperation>();
    {
        // Stored before the task is queued, so a load queued afterwards finds this check and not
        // the one before it.
        std::lock_guard lock(Check().mutex);
        Check().check = op;
    }
    // Ahead of every load already waiting and of all that come later.
    SceneWorker::AddTask(
        [op, check = std::move(check)] {
            std::vector<ContentError> errors;
            // A throwing check counts as one that found a problem, with no file named. Finish is
            // still reached, so Wait() can return and later loads are refused.
            try {
                errors = check();
            } catch (const std::exception& e) {
                errors.push_back({"", "", "", "", std::string("the content check failed: ") + e.what()});
            }
            // Reading every scene left megabytes freed but kept, on threads that are gone.
            SceneWorker::ReturnFreeMemory();
            op->Finish(std::move(errors));
        },
        std::numeric_limits<int>::max());
    return op;
}

void SceneManager::SetLoadsFinishInTheirFrame(bool finish) {
    // Relaxed order is enough: the flag stands alone and no other data is published through it.
    loadsFinishInTheirFrame.store(finish, std::memory_order_relaxed);
}

bool SceneManager::LoadsFinishInTheirFrame() {
    return loadsFinishInTheirFrame.load(std::memory_order_relaxed);
}

}  // namespace Platform
