#pragma once
// --watch: the running scene follows its files. After each frame the watcher says which files
// under content/ changed; when one of them is used by the open scene (its file, its prefabs,
// their materials and meshes), the scene is read again and checked as --validate-content checks
// it. Sound, it replaces the open scene at the end of the next frame and so starts again from its
// beginning (the saved progress is not touched). Broken, the old scene keeps running and the
// error overlay lists every problem with file, object and field, until an edit fixes them.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/io/FileWatcher.h"

namespace Platform {
class World;
}

namespace Punchrun {

class LiveReload {
public:
    // Watches the content root; nullptr, with `error` saying why, when the host cannot.
    static std::unique_ptr<LiveReload> Start(Platform::World& world, std::string& error);

    // Called once after every frame.
    void AfterFrame();

    // The errors of the last rebuild that failed (empty once one succeeds), and how many
    // rebuilds have replaced the scene.
    const std::vector<std::string>& Errors() const { return _errors; }
    int Rebuilds() const { return _rebuilds; }

private:
    LiveReload(Platform::World& world, std::unique_ptr<Platform::FileWatcher> watcher, std::string root);
    void Follow(const std::string& scene);

    Platform::World& _world;
    std::unique_ptr<Platform::FileWatcher> _watcher;
    std::string _root;
    std::string _scene, _file;
    std::set<std::string> _used;
    std::vector<std::string> _errors;
    int _rebuilds = 0;
};

}  // namespace Punchrun
