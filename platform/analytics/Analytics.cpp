#include <mutex>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsQueue.h"

namespace Platform {
namespace {
struct State {
    std::mutex mutex;
    std::shared_ptr<AnalyticsBackend> custom;
    std::unique_ptr<AnalyticsQueue> queue;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void Analytics::SetBackend(std::shared_ptr<AnalyticsBackend> backend) {
    std::lock_guard lock(S().mutex);
    S().custom = std::move(backend);
}

AnalyticsBackend& Analytics::Backend() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.custom) return *s.custom;
    // Follows the data directory, which the app may set after the first call (--data-dir).
    const std::string path = AnalyticsQueue::DefaultPath();
    if (!s.queue || s.queue->Path() != path) s.queue = std::make_unique<AnalyticsQueue>(path);
    return *s.queue;
}

}  // namespace Platform
