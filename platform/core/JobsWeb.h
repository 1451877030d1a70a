#pragma once
// The browser's side of the jobs seam, for the other *Web.cpp files: fire-and-forget work for
// the main thread, run between frames in the order it was posted.
#include <functional>

namespace Platform::Jobs {
void Post(std::function<void()> work);
}
