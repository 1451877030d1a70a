#pragma once
// Rebuilding the open scene from its files while the game runs (the live reload behind --watch).
//
//     auto used = FilesUsedByScene(root, "scenes/Level01.json");   // what to watch for
//     … one of them changed …
//     SceneRebuild r = RebuildScene(world, "Level01", "scenes/Level01.json", check);
//     r.errors.empty(): the scene restarts from its files at the end of the frame
//     otherwise:        nothing changes; r.errors lists every problem, file, object and field
//
// The scene is read and checked in full on the calling thread before anything is replaced, so
// a broken edit never takes the running scene down. Cached assets are dropped first: an edited
// material or mesh is decoded anew.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/scene/ContentError.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ValidateContent.h"

namespace Platform {

// The content paths a scene is made of: its own file, every file a string in it names (prefabs,
// materials, meshes, clips, fonts), and in turn what those name when they are JSON.
std::set<std::string> FilesUsedByScene(const std::string& contentRoot, const std::string& sceneFile);

struct SceneRebuild {
    std::vector<ContentError> errors;
    std::shared_ptr<SceneLoadOperation> operation;  // the replacement under way, when no errors
};

// `check` (may be empty) judges the scene beyond its files, as --validate-content does.
SceneRebuild RebuildScene(World& world, const std::string& sceneName, const std::string& sceneFile,
                          const SceneMeaningCheck& check);

}  // namespace Platform
