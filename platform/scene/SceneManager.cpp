#include "platform/scene/SceneManager.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"

namespace Platform {
namespace {

// One worker thread prepares scenes one after another, higher priority first.
class Worker {
public:
    ~Worker() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
    }

    void Add(std::shared_ptr<SceneLoadOperation> op, std::string root, int priority) {
        {
            std::lock_guard lock(_mutex);
            auto at = _jobs.begin();
            while (at != _jobs.end() && at->priority >= priority) ++at;
            _jobs.insert(at, Job{std::move(op), std::move(root), priority});
            if (!_thread.joinable()) _thread = std::thread([this] { Loop(); });
        }
        _wake.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(_mutex);
        _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
    }

private:
    struct Job {
        std::shared_ptr<SceneLoadOperation> op;
        std::string root;
        int priority;
    };

    void Loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
                if (_stop) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
                _busy = true;
            }
            job.op->Run(job.root);
            job.op.reset();
            {
                std::lock_guard lock(_mutex);
                _busy = false;
            }
            _idle.notify_all();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<Job> _jobs;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;
};

Worker& TheWorker() {
    static Worker worker;
    return worker;
}

std::atomic<bool> loadsFinishInTheirFrame{false};

struct ListsState {
    std::mutex mutex;
    std::unique_ptr<ContentLists> lists;
};
ListsState& Lists() {
    static ListsState state;
    return state;
}

std::string JoinErrors(const std::vector<ContentError>& errors) {
    std::string out;
    for (const auto& e : errors) out += (out.empty() ? "" : "; ") + e.Text();
    return out;
}

}  // namespace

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
    _failed.store(true, std::memory_order_release);
}

void SceneLoadOperation::ReportProgress(float fraction) {
    // Leave 0.9 to mean "prepared".
    float value = std::clamp(0.9f * fraction, 0.0f, 0.89f);
    float current = _progress.load(std::memory_order_relaxed);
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
    if (auto queue = _queue.lock()) queue->Post([self = shared_from_this()] { self->TryActivate(); });
}

void SceneLoadOperation::Run(const std::string& contentRoot) {
    SceneReadOptions options;
    options.contentRoot = contentRoot;
    options.progress = [this](float fraction) { ReportProgress(fraction); };
    SceneReadResult result;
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
            std::lock_guard lock(self->_mutex);
            blueprint = std::move(self->_blueprint);
        }
        if (blueprint) blueprint->Instantiate(world);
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
    TheWorker().Add(op, Resources::ContentRoot(), priority);
    if (LoadsFinishInTheirFrame()) TheWorker().WaitIdle();
    LoadStarted().Raise(op->SceneName());
    return op;
}

const ContentLists& SceneManager::Lists() {
    auto& state = Platform::Lists();
    std::lock_guard lock(state.mutex);
    if (!state.lists) {
        std::vector<ContentError> errors;
        state.lists = std::make_unique<ContentLists>(ReadContentLists(Resources::ContentRoot(), errors));
        for (const auto& e : errors) Log::Error(e.Text());
    }
    return *state.lists;
}

void SceneManager::Reload() {
    auto& state = Platform::Lists();
    std::lock_guard lock(state.mutex);
    state.lists.reset();
}

Event<void(std::string)>& SceneManager::LoadStarted() {
    static Event<void(std::string)> started;
    return started;
}

void SceneManager::WaitForWorker() {
    TheWorker().WaitIdle();
}

void SceneManager::SetLoadsFinishInTheirFrame(bool finish) {
    loadsFinishInTheirFrame.store(finish, std::memory_order_relaxed);
}

bool SceneManager::LoadsFinishInTheirFrame() {
    return loadsFinishInTheirFrame.load(std::memory_order_relaxed);
}

}  // namespace Platform
