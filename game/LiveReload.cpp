/*
 * Compares the paths the watcher reports with the set of files the open scene uses, and rebuilds
 * that scene when the two meet. Start opens the watcher first, so an object exists only with a
 * watcher that opened. AfterFrame drives the rest, calling Follow whenever the active scene's name
 * differs from the followed one. The set in _used is renewed at each such switch and after each
 * rebuild attempt.
 */
#include "game/LiveReload.h"

#include "game/LevelLayout.h"
#include "platform/app/ErrorOverlay.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneReload.h"

namespace Punchrun {

namespace {
constexpr const char* OverlayTitle = "CONTENT ERRORS - the level keeps running as it was until they are fixed:";
}

std::unique_ptr<LiveReload> LiveReload::Start(Platform::World& world, std::string& error) {
    const std::string root = Platform::Resources::ContentRoot();
    auto watcher = Platform::FileWatcher::Open(root, error);
    if (!watcher) return nullptr;
    Platform::Log::Info("watch: watching " + root + " for changes");
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<LiveReload>(new LiveReload(world, std::move(watcher), root));
}

LiveReload::LiveReload(Platform::World& world, std::unique_ptr<Platform::FileWatcher> watcher, std::string root)
    : _world(world), _watcher(std::move(watcher)), _root(std::move(root)) {}

void LiveReload::Follow(const std::string& scene) {
    _scene = scene;
    _file.clear();
    const auto& lists = Platform::SceneManager::Lists();
    if (const auto* entry = lists.FindScene(scene)) _file = entry->file;
    // The catalogue is searched only when the scene list gave no file, and its first match wins.
    // With no file from either, _used stays empty and AfterFrame rebuilds nothing.
    for (const auto& entry : lists.catalog)
        if (_file.empty() && entry.name == scene) _file = entry.file;
    _used = _file.empty() ? std::set<std::string>{} : Platform::FilesUsedByScene(_root, _file);
    if (!_file.empty())
        Platform::Log::Info("watch: following " + scene + " (" + std::to_string(_used.size()) + " files)");
}

void LiveReload::AfterFrame() {
    const std::string& active = _world.ActiveScene().name;
    if (active != _scene) Follow(active);
    // Follow has already run, so after a scene switch these changes are matched against the new
    // scene's files.
    const std::vector<std::string> changes = _watcher->Changes();
    if (changes.empty() || _file.empty()) return;
    std::string changed;
    for (const auto& file : changes)
        if (_used.count(file)) changed += (changed.empty() ? "" : ", ") + file;
    if (changed.empty()) return;

    Platform::Log::Info("watch: " + changed + " changed; rebuilding " + _scene);
    Platform::SceneRebuild rebuild = Platform::RebuildScene(_world, _scene, _file, CheckLevelLayout);
    // What the scene is made of may have changed with the edit (a new prefab placed).
    _used = Platform::FilesUsedByScene(_root, _file);
    // A failed rebuild leaves _rebuilds as it was and keeps its errors for Errors().
    if (!rebuild.errors.empty()) {
        _errors = Platform::ErrorTexts(rebuild.errors);
        for (const auto& line : _errors) Platform::Log::Error("watch: " + line);
        Platform::ErrorOverlay::Show(_world, OverlayTitle, _errors);
        return;
    }
    _errors.clear();
    Platform::ErrorOverlay::Hide(_world);
    ++_rebuilds;
    Platform::Log::Info("watch: " + _scene + " rebuilt from its files; it starts again");
}

}  // namespace Punchrun
