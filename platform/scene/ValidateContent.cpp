/*
 * Reads all the content and gathers what is wrong into one list. Prefabs are read before scenes,
 * because the set of broken prefabs they yield decides which errors of the scenes are left out.
 * List errors and those of the remaining .json files go straight into the result; prefab and scene
 * errors wait in lists of their own and are appended last, without duplicates.
 */
#include "platform/scene/ValidateContent.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "platform/scene/ContentLists.h"
#include "platform/scene/SceneBlueprint.h"

namespace Platform {

std::vector<ContentError> ValidateContent(const std::string& contentRoot) {
    return ValidateContent(contentRoot, nullptr);
}

std::vector<ContentError> ValidateContent(const std::string& contentRoot, const SceneMeaningCheck& check) {
    namespace fs = std::filesystem;
    std::vector<ContentError> errors;
    if (!Files::DirectoryExists(contentRoot)) {
        errors.push_back({contentRoot, "", "", "", "the content folder does not exist"});
        return errors;
    }
    ContentLists lists = ReadContentLists(contentRoot, errors);

    std::vector<std::string> files;
    // With the error_code forms, a failure to open or advance the iterator ends the loop instead
    // of throwing; the files found up to then are still checked.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(contentRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), contentRoot).generic_string());
    if (ec) errors.push_back({contentRoot, "", "", "", "cannot list the content folder: " + ec.message()});
    std::sort(files.begin(), files.end());

    std::set<std::string> scenes, prefabs;
    for (const auto& f : files) {
        bool json = f.size() > 5 && f.compare(f.size() - 5, 5, ".json") == 0;
        if (!json) continue;
        if (f.rfind("scenes/", 0) == 0)
            scenes.insert(f);
        else if (f.rfind("prefabs/", 0) == 0)
            prefabs.insert(f);
    }
    // A scene named by a list is read even if it lies outside scenes/ or was not found on disk;
    // the set keeps one entry for a file named several times.
    for (const auto& e : lists.scenes) scenes.insert(e.file);
    for (const auto& e : lists.catalog) scenes.insert(e.file);

    SceneReadOptions options;
    options.contentRoot = contentRoot;
    options.decodeAssets = false;

    // A broken prefab is reported once, by its own check, not again for each of its instances.
    std::set<std::string> brokenPrefabs;
    std::vector<ContentError> prefabErrors;
    // Prefabs met inside a branch that went too deep are too deep themselves: one report for the
    // whole chain, and no reading thousands of long chains one start after another.
    std::set<std::string> inTooDeepChain;
    for (const auto& p : prefabs) {
        if (inTooDeepChain.count(p)) continue;
        auto result = ReadPrefab(p, options);
        for (const auto& through : result.tooDeepThrough) {
            inTooDeepChain.insert(through);
            brokenPrefabs.insert(through);
        }
        for (auto& e : result.errors) {
            // Reading one prefab can bring up errors of another it contains, so the blame goes to
            // the file named in the error, not to p.
            if (prefabs.count(e.file)) brokenPrefabs.insert(e.file);
            prefabErrors.push_back(std::move(e));
        }
    }
    std::vector<ContentError> sceneErrors;
    for (const auto& s : scenes) {
        auto result = ReadScene(s, options);
        for (auto& e : result.errors)
            if (!brokenPrefabs.count(e.file)) sceneErrors.push_back(std::move(e));
        if (check && result.blueprint) check(*result.blueprint, sceneErrors);
    }
    for (const auto& f : files) {
        bool json = f.size() > 5 && f.compare(f.size() - 5, 5, ".json") == 0;
        if (!json || scenes.count(f) || prefabs.count(f) || f == kBuildListFile || f == kCatalogFile)
            continue;
        std::string text, error;
        nlohmann::json doc;
        if (!Files::ReadText(Files::Join(contentRoot, f), text, &error))
            errors.push_back({f, "", "", "", error});
        else if (!Json::Parse(text, doc, error))
            errors.push_back({f, "", "", "", error});
    }
    // Whole errors are compared, so a fault in a prefab that two others contain is kept once if
    // both reads report it alike, while two different faults in one file both stay.
    for (auto* list : {&prefabErrors, &sceneErrors})
        for (auto& e : *list)
            if (std::find(errors.begin(), errors.end(), e) == errors.end()) errors.push_back(std::move(e));
    return errors;
}

}  // namespace Platform
