// Scene and prefab files as the loader and `--validate-content` read them: ReadSceneText checks
// the whole text (objects, components, fields, references, prefab instances and their
// overrides, asset paths) before anything is instantiated.
//
// Every component type of the game is registered, plus a few small types of this file whose
// fields cover each kind of reference and an asset. The content root is a copy of the shipped
// content with some prefabs added (a plain one, one nesting another, one containing itself), so
// inputs can reach prefab instances, overrides and cycles.
//
// Besides "no crash": a read gives a blueprint exactly when it reports no error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/Registration.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/Assets.h"
#include "platform/io/Files.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneBlueprint.h"
#include "tools/fuzz/FuzzSupport.h"

namespace FuzzTypes {

struct Target : Platform::Component {
    int hp = 10;
    template <class V>
    void Reflect(V& v) {
        v("hp", hp);
    }
};

struct FuzzMesh {
    std::string text;
};

struct Linker : Platform::Component {
    float speed = 1.0f;
    std::string label;
    Platform::Ref<Platform::Transform> pivot;
    Platform::Ref<Platform::Object> buddy;
    Platform::Ref<Target> target;
    std::vector<Platform::Ref<Platform::Object>> friends;
    std::shared_ptr<FuzzMesh> mesh;
    template <class V>
    void Reflect(V& v) {
        v("speed", speed);
        v("label", label);
        v("pivot", pivot);
        v("buddy", buddy);
        v("target", target);
        v("friends", friends);
        v("mesh", mesh);
    }
};

}  // namespace FuzzTypes

template <>
struct Platform::IsAsset<FuzzTypes::FuzzMesh> : std::true_type {};

namespace {

std::string g_root;

void AddPrefabs(const std::string& root) {
    Platform::Files::CreateDirectories(root + "/prefabs");
    Platform::Files::CreateDirectories(root + "/meshes");
    Fuzz::WriteFileOrDie(root + "/meshes/cube.mesh", "cube");
    Fuzz::WriteFileOrDie(root + "/prefabs/enemy.json", R"({
  "name": "Enemy", "id": "root",
  "components": [ { "type": "Target", "fields": { "hp": 3 } } ],
  "children": [ { "name": "Arm", "id": "arm",
                  "components": [ { "type": "Linker", "fields": { "pivot": "#root", "target": "#root/Target",
                                                                   "mesh": "meshes/cube.mesh" } } ] } ] })");
    Fuzz::WriteFileOrDie(root + "/prefabs/squad.json", R"({
  "name": "Squad",
  "children": [ { "prefab": "prefabs/enemy.json", "name": "Lead", "overrides": { "Target": { "hp": 5 } } } ] })");
    Fuzz::WriteFileOrDie(root + "/prefabs/loop.json", R"({
  "name": "Loop", "children": [ { "prefab": "prefabs/loop.json", "name": "Again" } ] })");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::QuietLog();
    Punchrun::RegisterAllComponents();
    Platform::ComponentRegistry::Register<FuzzTypes::Target>("Target");
    Platform::ComponentRegistry::Register<FuzzTypes::Linker>("Linker");
    Platform::Assets::RegisterLoader<FuzzTypes::FuzzMesh>(
        [](const std::string& path, std::string& error) -> std::shared_ptr<FuzzTypes::FuzzMesh> {
            auto mesh = std::make_shared<FuzzTypes::FuzzMesh>();
            if (!Platform::Files::ReadText(path, mesh->text, &error)) return nullptr;
            return mesh;
        });
    g_root = Fuzz::FreshDir("content");
    Fuzz::CopyShippedContent(g_root);
    AddPrefabs(g_root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Fuzz::RunOne([&] {
        const std::string_view text = Fuzz::AsText(data, size);
        Platform::SceneReadOptions options;
        options.contentRoot = g_root;
        options.decodeAssets = false;

        Platform::SceneReadResult scene = Platform::ReadSceneText(text, "scenes/Fuzz.json", options);
        // Replaying one input by hand: PUNCHRUN_FUZZ_VERBOSE=1 shows why it was refused.
        static const bool verbose = std::getenv("PUNCHRUN_FUZZ_VERBOSE") != nullptr;
        if (verbose)
            for (const auto& line : Platform::ErrorTexts(scene.errors)) std::fprintf(stderr, "%s\n", line.c_str());
        if (scene.Ok() != (scene.blueprint != nullptr)) Fuzz::Fail("a scene read gave a blueprint and errors, or neither");
        for (const auto& error : scene.errors)
            if (error.Text().empty()) Fuzz::Fail("a scene error with no text");

        // The same text as a prefab file, read from disk on its own.
        Fuzz::WriteFileOrDie(g_root + "/prefabs/fuzz.json", text);
        Platform::SceneReadResult prefab = Platform::ReadPrefab("prefabs/fuzz.json", options);
        if (prefab.Ok() != (prefab.blueprint != nullptr)) Fuzz::Fail("a prefab read gave a blueprint and errors, or neither");
    });
}
