#include <deque>

#include "platform/core/JobsWeb.h"
#include "platform/scene/SceneWorker.h"

namespace Platform {
namespace {

struct Pending {
    std::function<void()> task;
    int priority;
};

std::deque<Pending>& Queue() {
    static std::deque<Pending> queue;
    return queue;
}

// Prepares the highest-priority scene still waiting (or runs the task waiting); each added job
// posts one of these, so a frame never prepares more than one scene.
void PrepareNext() {
    auto& queue = Queue();
    if (queue.empty()) return;
    Pending next = std::move(queue.front());
    queue.pop_front();
    next.task();
}

void Insert(std::function<void()> task, int priority) {
    auto& queue = Queue();
    auto at = queue.begin();
    while (at != queue.end() && at->priority >= priority) ++at;
    queue.insert(at, Pending{std::move(task), priority});
    Jobs::Post(PrepareNext);
}

}  // namespace

void SceneWorker::Add(std::shared_ptr<SceneLoadOperation> op, std::string root, int priority) {
    Insert([op = std::move(op), root = std::move(root)] { op->Run(root); }, priority);
}

void SceneWorker::AddTask(std::function<void()> task, int priority) {
    Insert(std::move(task), priority);
}

// The browser's heap only grows; nothing to give back.
void SceneWorker::ReturnFreeMemory() {}

void SceneWorker::WaitIdle() {
    while (!Queue().empty()) PrepareNext();
}

}  // namespace Platform
