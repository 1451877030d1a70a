#pragma once
// Where scenes are prepared: the desktop prepares them on one worker thread, one after another,
// higher priority first; the browser prepares them on the main thread between frames, one
// scene per gap, in the same order (SceneWorkerDesktop.cpp / SceneWorkerWeb.cpp).
#include <memory>
#include <string>

#include "platform/scene/SceneManager.h"

namespace Platform::SceneWorker {

void Add(std::shared_ptr<SceneLoadOperation> op, std::string root, int priority);
// Returns once every added scene has been prepared.
void WaitIdle();

}  // namespace Platform::SceneWorker
