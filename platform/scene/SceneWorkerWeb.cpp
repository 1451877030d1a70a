#include <deque>

#include "platform/core/JobsWeb.h"
#include "platform/scene/SceneWorker.h"

namespace Platform {
namespace {

struct Pending {
    std::shared_ptr<SceneLoadOperation> op;
    std::string root;
    int priority;
};

std::deque<Pending>& Queue() {
    static std::deque<Pending> queue;
    return queue;
}

// Prepares the highest-priority scene still waiting; each added scene posts one of these, so
// a frame never prepares more than one scene.
void PrepareNext() {
    auto& queue = Queue();
    if (queue.empty()) return;
    Pending next = std::move(queue.front());
    queue.pop_front();
    next.op->Run(next.root);
}

}  // namespace

void SceneWorker::Add(std::shared_ptr<SceneLoadOperation> op, std::string root, int priority) {
    auto& queue = Queue();
    auto at = queue.begin();
    while (at != queue.end() && at->priority >= priority) ++at;
    queue.insert(at, Pending{std::move(op), std::move(root), priority});
    Jobs::Post(PrepareNext);
}

void SceneWorker::WaitIdle() {
    while (!Queue().empty()) PrepareNext();
}

}  // namespace Platform
