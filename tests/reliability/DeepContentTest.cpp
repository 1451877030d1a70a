// Content nested far deeper than anyone would build it (children inside children, prefabs each
// holding the next) is read by recursion: it must end as one content error naming the file and
// the object path, never as a stack overflow, both when a scene is read and when the whole
// content folder is validated.
#include <gtest/gtest.h>

#include <string>

#include "platform/io/Files.h"
#include "platform/scene/SceneBlueprint.h"
#include "platform/scene/ValidateContent.h"
#include "tests/support/TestSupport.h"

namespace Reliability {
namespace {

using Platform::ContentError;

// A scene whose one root has `depth` objects in a chain below it (N0/N1/...).
std::string NestedScene(int depth) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i <= depth; ++i) text += R"({"name": "N)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i <= depth; ++i) text += "]}";
    return text + "]}";
}

std::string PrefabName(int i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "prefabs/P%05d.json", i);
    return buffer;
}

// prefabs/P00000.json ... each holding an instance of the next as its child; the last is empty.
void WritePrefabChain(const std::string& content, int length) {
    Platform::Files::CreateDirectories(Platform::Files::Join(content, "prefabs"));
    Platform::Files::CreateDirectories(Platform::Files::Join(content, "scenes"));
    for (int i = 0; i < length; ++i) {
        std::string text = R"({"name": "P)" + std::to_string(i) + R"(")";
        if (i + 1 < length) text += R"(, "children": [{"prefab": ")" + PrefabName(i + 1) + R"("}])";
        TestSupport::WriteFile(Platform::Files::Join(content, PrefabName(i)), text + "}");
    }
    TestSupport::WriteFile(Platform::Files::Join(content, "scenes/Deep.json"),
                           R"({"objects": [{"prefab": ")" + PrefabName(0) + R"("}]})");
}

size_t CountDepthErrors(const std::vector<ContentError>& errors) {
    size_t n = 0;
    for (const auto& e : errors) n += e.message.find("nested deeper than") != std::string::npos;
    return n;
}

TEST(DeepContent, NestingPastTheLimitIsOneErrorWithFileAndPathAndTheLimitItselfReads) {
    const struct {
        int depth;
        bool refused;
    } cases[] = {{Platform::kMaxObjectDepth - 1, false}, {Platform::kMaxObjectDepth, true}, {10000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        Platform::SceneReadOptions options;
        options.decodeAssets = false;
        auto result = Platform::ReadSceneText(NestedScene(c.depth), "scenes/Nested.json", options);
        if (!c.refused) {
            EXPECT_TRUE(result.Ok()) << Platform::ErrorTexts(result.errors).front();
            ASSERT_TRUE(result.blueprint);
            EXPECT_EQ(result.blueprint->objects.size(), static_cast<size_t>(c.depth) + 1);
            continue;
        }
        EXPECT_FALSE(result.blueprint);
        ASSERT_EQ(result.errors.size(), 1u);
        const ContentError& e = result.errors[0];
        EXPECT_EQ(e.file, "scenes/Nested.json");
        // The path starts at the root and ends at the last object kept, with the middle elided.
        EXPECT_EQ(e.objectPath.rfind("N0/N1/N2/N3/", 0), 0u) << e.objectPath;
        const std::string last = "N" + std::to_string(Platform::kMaxObjectDepth - 1);
        EXPECT_EQ(e.objectPath.substr(e.objectPath.size() - last.size()), last) << e.objectPath;
        EXPECT_NE(e.message.find(std::to_string(Platform::kMaxObjectDepth)), std::string::npos) << e.message;
    }
}

TEST(DeepContent, AChainOfPrefabsEachHoldingTheNextIsAnErrorForTheSceneAndForValidation) {
    TestSupport::TempDir dir;
    const std::string content = dir.Path().string();
    WritePrefabChain(content, 5000);

    Platform::SceneReadOptions options;
    options.contentRoot = content;
    options.decodeAssets = false;
    auto scene = Platform::ReadScene("scenes/Deep.json", options);
    EXPECT_FALSE(scene.blueprint);
    ASSERT_EQ(CountDepthErrors(scene.errors), 1u);
    // Named where the branch was cut: in the prefab file that holds the instance too many.
    for (const auto& e : scene.errors) {
        if (e.message.find("nested deeper than") != std::string::npos) {
            EXPECT_EQ(e.file, PrefabName(Platform::kMaxObjectDepth - 1)) << e.Text();
        }
    }

    const auto errors = Platform::ValidateContent(content);
    EXPECT_GE(CountDepthErrors(errors), 1u);
    bool namesAChainFile = false;
    for (const auto& e : errors) namesAChainFile |= e.file.rfind("prefabs/P", 0) == 0;
    EXPECT_TRUE(namesAChainFile);
}

}  // namespace
}  // namespace Reliability
