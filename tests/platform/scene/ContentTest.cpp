// Whole-content validation, content paths that must stay inside content/, and the asset cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/io/Resources.h"
#include "platform/scene/ValidateContent.h"
#include "tests/platform/scene/SceneTestTypes.h"
#include "tests/support/TestSupport.h"

using namespace Platform;

// Both calls compare the whole list of messages, so an extra, repeated, reworded or reordered
// error fails the test just as a lost one does.
TEST(ValidateContent, SoundContentHasNoErrorsAndBrokenContentListsEveryProblemOnce) {
    EXPECT_EQ(ErrorTexts(ValidateContent(TestSupport::FixturePath("scene/content"))),
              std::vector<std::string>{});
    // The shipped content must stay valid for the types it uses (registered here as the game does).
    auto broken = ErrorTexts(ValidateContent(TestSupport::FixturePath("scene/broken")));
    // The two prefabs of the loop are each a starting point: from loop_a.json the chain closes
    // inside loop_b.json, and the other way round, which gives two messages. The fixture's
    // scenes/PrefabCycle.json runs into the first of these loops too, and its identical message is
    // not listed again.
    std::vector<std::string> expected = {
        "scenes.json: scenes[1].file: \"../content/scenes/Main.json\": a content path may not leave content/ "
        "with '..'",
        "prefabs/loop_b.json: A/B/loop_a.prefab: prefab cycle: prefabs/loop_a.json → prefabs/loop_b.json → "
        "prefabs/loop_a.json",
        "prefabs/loop_a.json: B/A/loop_b.prefab: prefab cycle: prefabs/loop_b.json → prefabs/loop_a.json → "
        "prefabs/loop_b.json",
        "scenes/DanglingId.json: Track/Enemy (4)/Spinner.pivot: dangling reference \"#hub\": no object has "
        "the id \"hub\"",
        "scenes/MissingAsset.json: Props/Meshy.mesh: missing asset \"meshes/gone.mesh\"",
        "scenes/MissingPrefab.json: Track/Enemy (4).prefab: missing prefab \"prefabs/gone.json\"",
        "scenes/UnknownField.json: Track/Enemy (4)/Spinner.sped: unknown field",
        "scenes/UnknownType.json: Track/Enemy (4).components[0]: unknown component type \"Spiner\"",
        "scenes/WrongType.json: Track/Enemy (4)/Spinner.speed: expected a number, found a string",
    };
    EXPECT_EQ(broken, expected);
}

// An empty problem text means the path is accepted. The table goes by how a path is written; the
// link case below it needs real files, since nothing in the name link.mesh shows where it leads.
TEST(ContentPaths, OnlyPathsInsideContentAreAccepted) {
    struct Case {
        const char* path;
        const char* problem;
    } cases[] = {
        {"meshes/box.mesh", ""},
        {"", "the content path is empty"},
        {"/etc/passwd", "a content path is relative to content/ and may not start with '/'"},
        {"meshes/../../x", "a content path may not leave content/ with '..'"},
        {"..", "a content path may not leave content/ with '..'"},
        {"meshes\\box.mesh", "a content path uses '/', never '\\'"},
        {"meshes//box.mesh", "a content path may not have empty segments"},
        {"./box.mesh", "a content path may not contain '.' segments"},
        {"C:/box.mesh", "a content path may not name a drive"},
    };
    for (const Case& c : cases) EXPECT_EQ(Assets::PathProblem(c.path), c.problem) << c.path;

    // A link inside content/ that leads out of it is refused too.
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "content");
    TestSupport::WriteFile(dir / "secret.mesh", "secret");
    // The link stands inside content/ while its target lies one folder above, so the path passes
    // every rule of the table and only following the link can reveal the way out.
    std::filesystem::create_symlink(dir.Path() / "secret.mesh", dir.Path() / "content" / "link.mesh");
    std::string error;
    // A refusal is an empty result together with a reason in error.
    EXPECT_EQ(Assets::ResolveInside(dir / "content", "link.mesh", error), "");
    EXPECT_EQ(error, "the content path leads outside content/");
}

// Links inside content/ are followed wherever they stand in the path; the result is inside the
// root's real folder or refused. The root may itself be reached through a link, and asking
// twice (the root is resolved once and remembered) gives the same answers.
TEST(ContentPaths, LinksAreFollowedAtAnyDepthAndMustStayInside) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    // The tree has one real content folder, an outside folder next to it, and links of each kind:
    // to a file, to a folder inside, to a folder outside, and to the root itself.
    const fs::path real = dir.Path() / "real";
    fs::create_directories(real / "meshes" / "deep");
    fs::create_directories(dir.Path() / "outside");
    TestSupport::WriteFile(dir / "real/meshes/box.mesh", "box");
    TestSupport::WriteFile(dir / "outside/secret.mesh", "secret");
    fs::create_symlink(real / "meshes" / "box.mesh", real / "meshes" / "alias.mesh");
    fs::create_symlink(real / "meshes", real / "shapes");
    fs::create_symlink(dir.Path() / "outside", real / "meshes" / "deep" / "out");
    fs::create_symlink(real, dir.Path() / "content");
    // The temporary folder may itself lie behind a link, so the expected paths are built from the
    // canonical form; otherwise the string comparison could fail on a correct result.
    const std::string inside = fs::canonical(real).string();
    // shapes/alias.mesh crosses two links: shapes leads to meshes, and alias.mesh there leads to
    // box.mesh. A file that does not exist still resolves while its folder is inside, as with
    // meshes/missing/new.mesh, but shapes/deep/out/missing.mesh is refused because out has already
    // left the root.
    struct Case {
        const char* path;
        std::string resolved;  // empty: refused
    } cases[] = {
        {"meshes/box.mesh", inside + "/meshes/box.mesh"},
        {"meshes/alias.mesh", inside + "/meshes/box.mesh"},
        {"shapes/box.mesh", inside + "/meshes/box.mesh"},
        {"shapes/alias.mesh", inside + "/meshes/box.mesh"},
        {"meshes/missing/new.mesh", inside + "/meshes/missing/new.mesh"},
        {"meshes/deep/out/secret.mesh", ""},
        {"shapes/deep/out/secret.mesh", ""},
        {"shapes/deep/out/missing.mesh", ""},
    };
    for (const std::string& root : {(dir.Path() / "content").string(), real.string()})
        for (int round = 0; round < 2; ++round)
            for (const Case& c : cases) {
                // A fresh string for each case keeps the text of an earlier refusal from showing
                // up in a case that should leave it empty.
                std::string error;
                EXPECT_EQ(Assets::ResolveInside(root, c.path, error), c.resolved) << root << " " << c.path;
                EXPECT_EQ(error, c.resolved.empty() ? "the content path leads outside content/" : "")
                    << root << " " << c.path;
            }
}

TEST(Assets, LoadsAreCachedAndSharedAcrossThreadsAndFailuresSayWhy) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "a.mesh", "A");
    TestSupport::WriteFile(dir / "bad.mesh", "corrupt");
    std::string oldRoot = Resources::ContentRoot();
    Resources::SetContentRoot(dir.Path().string());
    // With the cache emptied, a.mesh has to be loaded anew from the temporary folder while the
    // eight threads ask for it at once.
    Assets::ClearCache();

    // The vector has its full size before any thread starts and each thread writes only its own
    // element, so the writes need no lock.
    std::vector<std::shared_ptr<SceneTests::FakeMesh>> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = Assets::Load<SceneTests::FakeMesh>("a.mesh"); });
    // Joining comes before reading got, because only then are all the writes finished and visible
    // here.
    for (auto& t : threads) t.join();
    // Eight null pointers would also equal one another, so the loop below proves sharing only once
    // the first is known to be set.
    ASSERT_NE(got[0], nullptr);
    for (auto& g : got) EXPECT_EQ(g, got[0]);

    std::string error;
    EXPECT_EQ(Assets::Load<SceneTests::FakeMesh>("gone.mesh", &error), nullptr);
    EXPECT_EQ(error, "gone.mesh: missing asset");
    EXPECT_EQ(Assets::Load<SceneTests::FakeMesh>("bad.mesh", &error), nullptr);
    EXPECT_EQ(error, "bad.mesh: cannot load SceneTests::FakeMesh: not a mesh");
    // a.mesh is there and loads as a FakeMesh; the loader is picked by the requested type, and int
    // has none.
    EXPECT_EQ(Assets::Load<int>("a.mesh", &error), nullptr);
    EXPECT_EQ(error, "no loader is registered for assets of type int");

    // The root is shared by the whole process, so it is put back, and the cache is emptied after
    // that so later tests cannot be handed this folder's meshes.
    Resources::SetContentRoot(oldRoot);
    Assets::ClearCache();
}
