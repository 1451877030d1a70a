/*
 * Finds the files a scene depends on and rebuilds the scene from them. The search follows strings
 * through JSON files, with AddFile and CollectNamedFiles calling each other. The rebuild reads on
 * the calling thread and hands the blueprint to a load operation without using the worker.
 */
#include "platform/scene/SceneReload.h"

#include <nlohmann/json.hpp>

#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "platform/io/Resources.h"

namespace Platform {
namespace {

void CollectNamedFiles(const std::string& root, const nlohmann::json& value, std::set<std::string>& used);

void AddFile(const std::string& root, const std::string& file, std::set<std::string>& used) {
    // Inserted before the file is read, so files that name each other end the recursion here. A
    // file that cannot be read or parsed stays in the set.
    if (!used.insert(file).second) return;
    // The size test comes first because `size() - 5` would wrap around for shorter names.
    if (file.size() < 5 || file.compare(file.size() - 5, 5, ".json") != 0) return;
    std::string text, error;
    nlohmann::json doc;
    if (Files::ReadText(Files::Join(root, file), text, &error) && Json::Parse(text, doc, error))
        CollectNamedFiles(root, doc, used);
}

void CollectNamedFiles(const std::string& root, const nlohmann::json& value, std::set<std::string>& used) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // References ("#id"), names and labels are not files; a content path has a folder.
        if (s.empty() || s[0] == '#' || s.find('/') == std::string::npos || s.size() > 512) return;
        const std::string path = Files::Join(root, s);
        if (Files::Exists(path) && !Files::DirectoryExists(path)) AddFile(root, s, used);
    } else if (value.is_structured()) {
        // Iterating an object gives its values, so keys such as "Arm/Collider" are not taken for
        // paths.
        for (const auto& item : value) CollectNamedFiles(root, item, used);
    }
}

}  // namespace

std::set<std::string> FilesUsedByScene(const std::string& contentRoot, const std::string& sceneFile) {
    std::set<std::string> used;
    AddFile(contentRoot, sceneFile, used);
    return used;
}

SceneRebuild RebuildScene(World& world, const std::string& sceneName, const std::string& sceneFile,
                          const SceneMeaningCheck& check) {
    SceneRebuild out;
    Resources::ClearCache();
    SceneReadOptions options;
    options.contentRoot = Resources::ContentRoot();
    SceneReadResult read;
    try {
        read = ReadScene(sceneFile, options);
    } catch (const std::exception& e) {
        read.errors.push_back({sceneFile, "", "", "", std::string("reading failed: ") + e.what()});
    }
    out.errors = std::move(read.errors);
    // Runs only after a read without errors, since otherwise there is no blueprint to pass. What
    // it adds to the errors stops the rebuild as well.
    if (out.errors.empty() && check) check(*read.blueprint, out.errors);
    if (!out.errors.empty()) return out;
    out.operation = std::make_shared<SceneLoadOperation>(world, sceneName, sceneFile);
    // Activation is allowed by default, so preparing the operation is enough to get the
    // replacement asked for from the main thread's queue.
    out.operation->Prepare(std::move(read.blueprint));
    return out;
}

}  // namespace Platform
