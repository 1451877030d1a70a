/*
 * Wraps each scene load in a closure and queues it for a thread that the first job starts. Add,
 * WaitIdle and the thread's Loop share the queue and two flags under one mutex; tasks run with it
 * released, so callers can queue more while a scene is being prepared.
 */
#include <malloc.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/scene/SceneWorker.h"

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

    void Add(std::function<void()> task, int priority) {
        {
            std::lock_guard lock(_mutex);
            // Passes every job of equal or higher priority, so equals keep their order of arrival:
            // with 5, 3, 3 queued, a new 3 goes last and a new 4 goes right behind the 5.
            auto at = _jobs.begin();
            while (at != _jobs.end() && at->priority >= priority) ++at;
            _jobs.insert(at, Job{std::move(task), priority});
            if (!_thread.joinable()) _thread = std::thread([this] { Loop(); });
        }
        _wake.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(_mutex);
        // An empty queue is not enough: Loop takes a job out before running it, and _busy covers
        // that time.
        _idle.wait(lock, [this] { return _jobs.empty() && !_busy; });
    }

private:
    struct Job {
        std::function<void()> task;
        int priority;
    };

    void Loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
                // Stop is looked at before the queue, so jobs still waiting at shutdown are
                // dropped; the destructor's join waits only for the running one.
                if (_stop) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
                _busy = true;
            }
            job.task();
            job.task = nullptr;  // what it holds goes before the worker says it is idle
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

}  // namespace

void SceneWorker::Add(std::shared_ptr<SceneLoadOperation> op, std::string root, int priority) {
    TheWorker().Add([op = std::move(op), root = std::move(root)] { op->Run(root); }, priority);
}

void SceneWorker::AddTask(std::function<void()> task, int priority) {
    TheWorker().Add(std::move(task), priority);
}

void SceneWorker::WaitIdle() { TheWorker().WaitIdle(); }

void SceneWorker::ReturnFreeMemory() { malloc_trim(0); }

}  // namespace Platform
