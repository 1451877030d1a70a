// The build list (content/scenes.json) and the catalogue (content/catalog.json) as the game
// reads them at start-up. The input holds both files: the bytes up to the first NUL are the
// build list, the rest the catalogue (no NUL: no catalogue at all). The content root has a few
// real scene files, a non-JSON file and a link out of the folder, so the path checks of an
// entry ("a .json file that exists inside content/") meet each case.
//
// Besides "no crash": every entry kept names a scene file that exists inside the root, and
// names and keys are unique.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "platform/io/Files.h"
#include "platform/scene/ContentLists.h"
#include "tools/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

std::string g_root;

void CheckFile(const std::string& file) {
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::path(g_root) / file, ec);
    const fs::path root = fs::canonical(g_root, ec);
    if (!Platform::Files::Exists(full.string())) Fuzz::Fail("a kept entry names a missing file: " + file);
    auto rel = full.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") Fuzz::Fail("a kept entry names a file outside the root: " + file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLog();
    g_root = Fuzz::FreshDir("content");
    Platform::Files::CreateDirectories(g_root + "/scenes");
    for (const char* name : {"Splash", "Level01", "Level02"})
        Fuzz::WriteFileOrDie(g_root + "/scenes/" + name + ".json", R"({ "objects": [] })");
    Fuzz::WriteFileOrDie(g_root + "/scenes/notes.txt", "not a scene");
    Fuzz::WriteFileOrDie(Fuzz::ScratchDir() + "/outside.json", R"({ "objects": [] })");
    std::error_code ec;
    fs::create_symlink(Fuzz::ScratchDir() + "/outside.json", g_root + "/scenes/Escape.json", ec);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Fuzz::RunOne([&] {
        const std::string_view input = Fuzz::AsText(data, size);
        const size_t split = input.find('\0');
        const std::string buildList = g_root + "/" + Platform::kBuildListFile;
        const std::string catalog = g_root + "/" + Platform::kCatalogFile;
        Fuzz::WriteFileOrDie(buildList, input.substr(0, split));
        if (split == std::string_view::npos)
            Platform::Files::Remove(catalog);
        else
            Fuzz::WriteFileOrDie(catalog, input.substr(split + 1));

        std::vector<Platform::ContentError> errors;
        Platform::ContentLists lists = Platform::ReadContentLists(g_root, errors);

        std::set<std::string> names, keys;
        for (const auto& entry : lists.scenes) {
            if (!names.insert(entry.name).second) Fuzz::Fail("two build list entries named " + entry.name);
            CheckFile(entry.file);
            if (lists.FindScene(entry.name) != &entry) Fuzz::Fail("FindScene does not find " + entry.name);
        }
        names.clear();
        for (const auto& entry : lists.catalog) {
            if (!keys.insert(entry.key).second) Fuzz::Fail("two catalogue entries with key " + entry.key);
            CheckFile(entry.file);
            if (lists.FindKey(entry.key) != &entry) Fuzz::Fail("FindKey does not find " + entry.key);
        }
    });
}
