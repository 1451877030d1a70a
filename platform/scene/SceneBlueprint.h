#pragma once
// Scene files, prefabs, and the blueprint a scene is read into.
//
// A scene file (content/scenes/<name>.json) lists its root objects:
//
//     { "objects": [
//         { "name": "Track", "id": "track",
//           "transform": { "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1] },
//           "components": [ { "type": "Spinner", "enabled": true, "fields": { "speed": 45, "pivot": "#hub" }
//           } ], "children": [
//             { "name": "Hub", "id": "hub", "tag": "Untagged", "layer": 0, "active": true },
//             { "prefab": "prefabs/enemy.json", "name": "Enemy (4)", "id": "enemy4",
//               "transform": { "position": [0, 0, 12] },
//               "overrides": { "EnemyManager": { "speed": 2 }, "Arm/Collider": { "radius": 0.3 } } } ] } ] }
//
// Object keys: "name" (required), "id" (for references, unique in its file), "tag" ("Untagged"),
// "active" (true), "layer" (0), "transform" (position, rotation as Euler degrees applied Z, X,
// then Y, scale; each optional), "components" (type, enabled (true), fields), "children".
// Any other key is an error, and so is a field its component type does not declare; fields
// that a file leaves out keep the component's defaults.
//
// A prefab file (content/prefabs/<name>.json) holds one object description, the prefab's root.
// An instance is an object with "prefab": its content path. The instance may give the root a
// new name, id, tag, active flag, layer and transform (each transform part on its own), add
// "components" and "children", and override fields of the prefab's components: an "overrides"
// key is "Type" for the root's component of that type or "Child/Path/Type" for a descendant's.
// Prefabs may contain instances of other prefabs (as children: a prefab's root is an object of
// its own, never an instance); a prefab that contains itself, directly or
// not, is an error. References: see SceneRefs.h. Assets: content paths (see Assets.h).
//
// Reading checks everything first and reports every problem it finds (ContentError) before
// anything is instantiated; a blueprint only exists for content without errors. The blueprint
// holds the components already made and filled, with their assets decoded, so the main thread
// only has to create the objects, attach the components and link references.
#include <atomic>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/World.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/ContentError.h"

namespace Platform {

// How deep objects may nest in one read, counting the objects of prefab instances: a branch
// deeper than this is a content error (file and object path) instead of a stack overflow.
inline constexpr int kMaxObjectDepth = 256;

struct BlueprintComponent {
    const ComponentType* type = nullptr;
    std::unique_ptr<Component> component;
    bool enabled = true;
    // Fields holding references: read again once the live objects exist.
    struct LinkedField {
        std::string name;
        nlohmann::json value;
        int scope = 0;
    };
    std::vector<LinkedField> linked;
};

struct BlueprintObject {
    std::string name;
    std::string path;  // names from the scene root, for messages
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};  // Euler degrees
    glm::vec3 scale{1.0f};
    int parent = -1;  // index into the blueprint's objects; parents come before their children
    std::vector<BlueprintComponent> components;
};

class SceneBlueprint {
public:
    std::string file;                                          // content path it was read from
    std::vector<BlueprintObject> objects;                      // depth first, in file order
    std::vector<std::unordered_map<std::string, int>> scopes;  // per file instance: id → object

    // Creates the objects in the world's active scene (under `parent` when given) inside one
    // creation batch, so every Created hook runs before any Enabled. A blueprint is used once:
    // its components move into the world. Returns the root objects made.
    std::vector<Object*> Instantiate(World& world, Transform* parent = nullptr);
    bool Used() const { return _used; }

private:
    bool _used = false;
};

struct SceneReadOptions {
    std::string contentRoot;   // empty: Resources::ContentRoot()
    bool decodeAssets = true;  // false: only check that each asset's file exists and has a loader
    // Fraction 0 to 1 of the work done; called on the reading thread.
    std::function<void(float)> progress;
};

struct SceneReadResult {
    std::unique_ptr<SceneBlueprint> blueprint;  // only when there are no errors
    std::vector<ContentError> errors;
    // When a branch went deeper than kMaxObjectDepth: the prefab files it ran through, outermost
    // first (each of them is too deep too, which validation need not find again one by one).
    std::vector<std::string> tooDeepThrough;
    bool Ok() const { return errors.empty(); }
};

// Reads and checks a scene file (a content path such as "scenes/Level01.json").
SceneReadResult ReadScene(std::string_view contentPath, const SceneReadOptions& options = {});
// Reads and checks a prefab file on its own; the blueprint has the prefab's root as its one root.
SceneReadResult ReadPrefab(std::string_view contentPath, const SceneReadOptions& options = {});
// Reads scene text that is not in a file (tests, tools); `file` is used in messages.
SceneReadResult ReadSceneText(std::string_view text, std::string file, const SceneReadOptions& options = {});

// A prefab made at run time: read, checked and instantiated at once. Logs every error and gives
// nullptr when the prefab has any.
Object* InstantiatePrefab(World& world, std::string_view contentPath, Transform* parent = nullptr);

}  // namespace Platform
