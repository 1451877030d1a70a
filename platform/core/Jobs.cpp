#include "platform/core/Jobs.h"

namespace Platform {

// What both hosts share; the work itself runs as JobsDesktop.cpp or JobsWeb.cpp says.
Job::Job(Job&& other) noexcept = default;

Job& Job::operator=(Job&& other) noexcept {
    if (this != &other) {
        Wait();
        _state = std::move(other._state);
    }
    return *this;
}

Job::~Job() { Wait(); }

}  // namespace Platform
