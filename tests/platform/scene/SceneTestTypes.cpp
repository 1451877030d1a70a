/*
 * Ties the scene tests' components, a bound method and a mesh loader to their registries, by name
 * or by type. A namespace-scope constant runs the registration during static initialization, so it
 * needs no call from a test.
 */
#include "tests/platform/scene/SceneTestTypes.h"

#include "platform/io/Files.h"

namespace SceneTests {

void RegisterTestTypes() {
    using Platform::ComponentRegistry;
    ComponentRegistry::Register<Health>("Health");
    ComponentRegistry::Register<Spinner>("Spinner");
    ComponentRegistry::Register<Meshy>("Meshy");
    Platform::RegisterSceneComponents();
    Platform::MethodRegistry::Register<Health, &Health::Heal>("Heal");
    Platform::Assets::RegisterLoader<FakeMesh>(
        [](const std::string& path, std::string& error) -> std::shared_ptr<FakeMesh> {
            auto mesh = std::make_shared<FakeMesh>();
            if (!Platform::Files::ReadText(path, mesh->text, &error)) return nullptr;
            // The whole text must match: a file reading "corrupt mesh" still loads.
            if (mesh->text == "corrupt") {
                error = "not a mesh";
                return nullptr;
            }
            return mesh;
        });
}

// Every test of this binary sees the same registrations.
const bool registered = (RegisterTestTypes(), true);

}  // namespace SceneTests
