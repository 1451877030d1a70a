/*
 * Checks which content folder ContentSearch::Find picks for a given override and binary folder.
 * Each test builds a small tree in a temporary folder and compares the root, the list of places
 * searched and the error text. In the automatic search a folder counts as content only if it holds
 * scenes.json, while an override just has to be an existing folder.
 */
#include "platform/io/ContentSearch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Platform::ContentSearch;

// A binary in <root>/usr/games (or a build tree's <root>/build/game) and content folders placed
// around it: which one wins.
TEST(ContentSearch, PrefersTheInstalledPlaceThenBesideTheBinaryThenTheTreeAbove) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // content folders (with a build list) under the root
        std::vector<std::string> bare;     // "content" folders without one: not content
        std::string binaryDir;
        std::string expected;  // "" when none is found
    };
    // In the build tree case the folder beside the binary would win, but it has no scenes.json, so
    // the search goes on two levels up to src. In "too far up" the content lies four levels above
    // the binary, which is beyond its reach.
    const Case cases[] = {
        {"installed",
         {"usr/share/punchrun/content", "usr/games/content"},
         {},
         "usr/games",
         "usr/share/punchrun/content"},
        {"beside the binary", {"opt/game/content", "opt/content"}, {}, "opt/game", "opt/game/content"},
        {"build tree in the source tree",
         {"src/content"},
         {"src/build/game/content"},
         "src/build/game",
         "src/content"},
        {"too far up", {"a/content"}, {}, "a/b/c/d/e", ""},
        {"none", {}, {"x/content"}, "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir root;
        for (const auto& f : c.folders) {
            fs::create_directories(root.Path() / f);
            // An empty JSON object is enough, since the search needs the file to be there and not
            // any scenes in it.
            TestSupport::WriteFile((root.Path() / f / "scenes.json").string(), "{}");
        }
        for (const auto& f : c.bare) fs::create_directories(root.Path() / f);
        const std::string binaryDir = (root.Path() / c.binaryDir).string();
        fs::create_directories(binaryDir);
        // An empty override leaves the choice to the automatic search.
        ContentSearch::Result r = ContentSearch::Find("", binaryDir);
        EXPECT_EQ(r.root, c.expected.empty() ? "" : (root.Path() / c.expected).lexically_normal().string());
        EXPECT_EQ(r.searched, ContentSearch::Candidates(binaryDir));
        if (c.expected.empty()) {
            // The message names every place looked at and how to give one.
            for (const auto& place : r.searched) EXPECT_NE(r.error.find(place), std::string::npos) << place;
            EXPECT_NE(r.error.find("--content-dir"), std::string::npos);
        } else {
            EXPECT_TRUE(r.error.empty()) << r.error;
        }
    }
}

TEST(ContentSearch, TheOverrideWinsAndMustBeAFolder) {
    TestSupport::TempDir root;
    fs::create_directories(root.Path() / "bin" / "content");
    TestSupport::WriteFile(root / "bin/content/scenes.json", "{}");
    fs::create_directories(root.Path() / "mine");
    // The folder bin/content would be a valid find, so this shows the override winning over it.
    // The trailing slash is dropped from the result.
    ContentSearch::Result chosen = ContentSearch::Find(root / "mine/", root / "bin");
    EXPECT_EQ(chosen.root, root / "mine");
    // A missing override is an error and does not fall back to bin/content.
    ContentSearch::Result missing = ContentSearch::Find(root / "nowhere", root / "bin");
    EXPECT_EQ(missing.root, "");
    EXPECT_NE(missing.error.find(root / "nowhere"), std::string::npos) << missing.error;
}

}  // namespace
