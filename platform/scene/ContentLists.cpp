/*
 * Reads the build list and the catalogue from the content root, keeps the entries that pass the
 * checks and reports the rest. ReadList does the file and JSON part; ReadContentLists then looks
 * for empty or repeated names and keys and uses FileProblem on the scene files. Later lookups by
 * name or key search the kept entries in file order and give nullptr when nothing matches.
 */
#include "platform/scene/ContentLists.h"

#include <set>

#include "platform/io/Assets.h"
#include "platform/io/Files.h"
#include "platform/io/Json.h"

namespace Platform {
namespace {

// Mirrors the top level of the build list so that the JSON reader can fill it through Reflect.
struct BuildListFile {
    std::vector<BuildListEntry> scenes;
    template <class V>
    void Reflect(V& v) {
        v("scenes", scenes);
    }
};

struct CatalogFile {
    std::vector<CatalogEntry> entries;
    template <class V>
    void Reflect(V& v) {
        v("entries", entries);
    }
};

template <class T>
bool ReadList(const std::string& root, const char* file, T& out, std::vector<ContentError>& errors,
              bool required) {
    std::string full = Files::Join(root, file), text, error;
    // An optional file that is absent gives false with no error, and out stays untouched.
    if (!Files::Exists(full)) {
        if (required) errors.push_back({file, "", "", "", "missing; it lists the scenes the game can load"});
        return false;
    }
    if (!Files::ReadText(full, text, &error)) {
        errors.push_back({file, "", "", "", error});
        return false;
    }
    // Problems go out with the JSON path of the faulty value in the field slot.
    Json::ReadReport report = Json::ReadText(text, out, Json::ReadOptions{.strict = true});
    for (const auto& issue : report.errors) errors.push_back({file, "", "", issue.path, issue.message});
    return report.Ok();
}

// Problems of one entry's file, or an empty string.
std::string FileProblem(const std::string& root, const std::string& path) {
    std::string problem;
    std::string full = Assets::ResolveInside(root, path, problem);
    if (full.empty()) return "\"" + path + "\": " + problem;
    // The length test must come first: for a shorter path size() - 5 would wrap round and compare
    // would throw.
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".json") != 0)
        return "\"" + path + "\" is not a .json scene file";
    if (!Files::Exists(full)) return "missing scene file \"" + path + "\"";
    return {};
}

}  // namespace

const BuildListEntry* ContentLists::FindScene(std::string_view name) const {
    for (const auto& e : scenes)
        if (e.name == name) return &e;
    return nullptr;
}

const CatalogEntry* ContentLists::FindKey(std::string_view key) const {
    for (const auto& e : catalog)
        if (e.key == key) return &e;
    return nullptr;
}

ContentLists ReadContentLists(const std::string& root, std::vector<ContentError>& errors) {
    ContentLists lists;
    BuildListFile build;
    ReadList(root, kBuildListFile, build, errors, true);
    std::set<std::string> names;
    // Whatever ReadList managed to fill is checked, even after errors. At most one problem is
    // reported per entry here.
    for (size_t i = 0; i < build.scenes.size(); ++i) {
        const auto& e = build.scenes[i];
        std::string at = "scenes[" + std::to_string(i) + "]";
        std::string problem = FileProblem(root, e.file);
        // The name is taken as soon as it is seen, even if the file then proves bad, so a second
        // "Level01" counts as a duplicate although the first was dropped.
        if (e.name.empty())
            errors.push_back({kBuildListFile, "", "", at + ".name", "a scene needs a name"});
        else if (!names.insert(e.name).second)
            errors.push_back(
                {kBuildListFile, "", "", at + ".name", "duplicate scene name \"" + e.name + "\""});
        else if (!problem.empty())
            errors.push_back({kBuildListFile, "", "", at + ".file", problem});
        else
            lists.scenes.push_back(e);
    }
    CatalogFile catalog;
    ReadList(root, kCatalogFile, catalog, errors, false);
    std::set<std::string> keys;
    // Scene names may repeat here; just the keys have to be unique.
    for (size_t i = 0; i < catalog.entries.size(); ++i) {
        const auto& e = catalog.entries[i];
        std::string at = "entries[" + std::to_string(i) + "]";
        std::string problem = FileProblem(root, e.file);
        if (e.key.empty())
            errors.push_back({kCatalogFile, "", "", at + ".key", "an entry needs a key"});
        else if (!keys.insert(e.key).second)
            errors.push_back({kCatalogFile, "", "", at + ".key", "duplicate key \"" + e.key + "\""});
        else if (e.name.empty())
            errors.push_back({kCatalogFile, "", "", at + ".name", "an entry needs a scene name"});
        else if (!problem.empty())
            errors.push_back({kCatalogFile, "", "", at + ".file", problem});
        else
            lists.catalog.push_back(e);
    }
    return lists;
}

}  // namespace Platform
