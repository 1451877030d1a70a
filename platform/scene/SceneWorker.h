#pragma once
// Where scenes are prepared: the desktop prepares them on one worker thread, one after another,
// higher priority first; the browser prepares them on the main thread between frames, one
// scene per gap, in the same order (SceneWorkerDesktop.cpp / SceneWorkerWeb.cpp).
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/SceneManager.h"

namespace Platform::SceneWorker {

void Add(std::shared_ptr<SceneLoadOperation> op, std::string root, int priority);
// Any other work that must keep its place among the loads (a content check they wait for).
void AddTask(std::function<void()> task, int priority);
// Returns once every added scene has been prepared.
void WaitIdle();
// Gives the memory that work on the worker freed back to the system, where the allocator keeps it
// otherwise (each thread that read scenes keeps an arena of its own); a no-op where it cannot.
void ReturnFreeMemory();

}  // namespace Platform::SceneWorker
