#include <mutex>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/AnalyticsSettings.h"

namespace Platform {
namespace {
struct State {
    std::mutex mutex;
    std::shared_ptr<AnalyticsBackend> custom;
    std::shared_ptr<AnalyticsQueue> queue;
};
State& S() {
    static State s;
    return s;
}

std::shared_ptr<AnalyticsQueue> QueueLocked(State& s) {
    // Follows the data directory, which the app may set after the first call (--data-dir).
    const std::string path = AnalyticsQueue::DefaultPath();
    if (!s.queue || s.queue->Path() != path)
        s.queue = std::make_shared<AnalyticsQueue>(path, AnalyticsSettings::Load().Bounds());
    return s.queue;
}
}  // namespace

void Analytics::SetBackend(std::shared_ptr<AnalyticsBackend> backend) {
    std::lock_guard lock(S().mutex);
    S().custom = std::move(backend);
    if (!S().custom) S().queue.reset();
}

AnalyticsBackend& Analytics::Backend() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.custom) return *s.custom;
    return *QueueLocked(s);
}

void Analytics::CloseDefaultQueue() {
    std::shared_ptr<AnalyticsQueue> queue;
    {
        std::lock_guard lock(S().mutex);
        queue = std::move(S().queue);
    }
    // Closed here unless an uploader still holds it; then it closes when that one lets go.
    queue.reset();
}

std::shared_ptr<AnalyticsQueue> Analytics::DefaultQueue() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return QueueLocked(s);
}

}  // namespace Platform
