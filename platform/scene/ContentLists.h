#pragma once
// The two lists through which scenes are reached; nothing else ever becomes a scene's path.
//
// content/scenes.json, the build list, in order (the first scene is the one the game starts with):
//     { "scenes": [ { "name": "Splash", "file": "scenes/Splash.json" }, … ] }
// content/catalog.json, addressable content by key:
//     { "entries": [ { "key": "4f0c…", "name": "Level01", "file": "scenes/Level01.json" }, … ] }
//
// Names and keys are unique; every file must be a .json file that exists inside content/.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/ContentError.h"

namespace Platform {

struct BuildListEntry {
    std::string name;
    std::string file;
    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("file", file);
    }
};

struct CatalogEntry {
    std::string key;
    std::string name;
    std::string file;
    template <class V>
    void Reflect(V& v) {
        v("key", key);
        v("name", name);
        v("file", file);
    }
};

struct ContentLists {
    std::vector<BuildListEntry> scenes;
    std::vector<CatalogEntry> catalog;

    const BuildListEntry* FindScene(std::string_view name) const;
    const CatalogEntry* FindKey(std::string_view key) const;
};

inline constexpr const char* kBuildListFile = "scenes.json";
inline constexpr const char* kCatalogFile = "catalog.json";

// Reads both lists under `contentRoot`, adding every problem to `errors`. Entries with problems
// are left out of the result, so a bad entry can never be loaded. A missing catalogue is an
// empty one; a missing build list is an error.
ContentLists ReadContentLists(const std::string& contentRoot, std::vector<ContentError>& errors);

}  // namespace Platform
