/*
 * Loads small JSON assets by name through the static Resources functions and checks the object
 * handed back and what was logged on the way. The content root and the cache are state shared by
 * the whole process, so the fixture saves the root and clears the cache around each test, and each
 * test sets its own root before its first load. Two asset types read the same content, which shows
 * that the cache tells them apart by type as well as by name.
 */
#include "platform/io/Resources.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "tests/support/TestSupport.h"

namespace {

using Platform::LogCapture;
using Platform::Resources;

// The defaults (3 and 60) differ from the values in the fixtures and in the written file, so a
// check on a field shows whether it was read or left alone.
struct SettingsAsset {
    std::string name = "default";
    int reviewPromptLevel = 3;
    int targetFramerate = 60;
    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("reviewPromptLevel", reviewPromptLevel);
        v("targetFramerate", targetFramerate);
    }
};

// Reads one of the keys that SettingsAsset reads. The default of 0 means the 30 expected below can
// only come from the file.
struct OtherAsset {
    int targetFramerate = 0;
    template <class V>
    void Reflect(V& v) {
        v("targetFramerate", targetFramerate);
    }
};

class ResourcesTest : public testing::Test {
protected:
    void SetUp() override {
        _oldRoot = Resources::ContentRoot();
        Resources::ClearCache();
    }
    void TearDown() override {
        // Leaves nothing loaded from this test's root behind for the next test to be given under
        // the same name.
        Resources::ClearCache();
        Resources::SetContentRoot(_oldRoot);
    }
    std::string _oldRoot;
};

TEST_F(ResourcesTest, LoadsOnceAndGivesTheSameObject) {
    Resources::SetContentRoot(TestSupport::FixturePath("io/content"));
    LogCapture log;
    auto settings = Resources::Load<SettingsAsset>("TarnwellSettings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->name, "Tarnwell");
    EXPECT_EQ(settings->reviewPromptLevel, 5);
    EXPECT_EQ(settings->targetFramerate, 30);
    // SettingsAsset has no equality operator, so this compares which object was returned, not its
    // fields.
    EXPECT_EQ(Resources::Load<SettingsAsset>("TarnwellSettings"), settings);
    // Another type under the same name is another asset.
    auto other = Resources::Load<OtherAsset>("TarnwellSettings");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->targetFramerate, 30);
    // Also covers the OtherAsset load: keys in the file that a type doesn't read, such as "name",
    // are not reported.
    EXPECT_TRUE(log.Lines().empty());

    Resources::ClearCache();
    auto reloaded = Resources::Load<SettingsAsset>("TarnwellSettings");
    EXPECT_NE(reloaded, settings);
    EXPECT_EQ(reloaded->targetFramerate, 30);
}

TEST_F(ResourcesTest, MissingFileGivesNullUntilItIsCreated) {
    TestSupport::TempDir content;
    Resources::SetContentRoot(content.Path().string());
    LogCapture log;
    EXPECT_EQ(Resources::Load<SettingsAsset>("Late"), nullptr);
    // Asked twice because a miss must stay silent each time, not just the first.
    EXPECT_EQ(Resources::Load<SettingsAsset>("Late"), nullptr);
    EXPECT_TRUE(log.Lines().empty());

    std::filesystem::create_directories(content.Path() / "Resources");
    // The cache is not cleared between the misses above and the load below, so a remembered miss
    // would make that load fail.
    TestSupport::WriteFile(content / "Resources/Late.json",
                           R"({"name":"late","reviewPromptLevel":1,"targetFramerate":24})");
    auto late = Resources::Load<SettingsAsset>("Late");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->targetFramerate, 24);
    EXPECT_EQ(Resources::PathOf("Late"), content / "Resources/Late.json");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ResourcesTest, BadContentLogsOneErrorAndKeepsDefaults) {
    const std::string root = TestSupport::FixturePath("io/content");
    Resources::SetContentRoot(root);
    LogCapture log;
    auto bad = Resources::Load<SettingsAsset>("BadSettings");
    ASSERT_TRUE(bad);
    // Fields are read one by one: 4 comes from the file, while the missing name and the mistyped
    // framerate keep their defaults.
    EXPECT_EQ(bad->reviewPromptLevel, 4);
    EXPECT_EQ(bad->targetFramerate, 60);
    EXPECT_EQ(bad->name, "default");
    auto broken = Resources::Load<SettingsAsset>("Broken");
    // Even a file that can't be parsed gives an object, not null; null is kept for missing files
    // and refused names.
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->reviewPromptLevel, 3);
    // Later loads come from the cache and say nothing more.
    Resources::Load<SettingsAsset>("BadSettings");
    Resources::Load<SettingsAsset>("Broken");
    // Four loads give exactly two errors. Both faults of BadSettings share one line, joined by ";
    // " in the order Reflect visits the fields.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "Resources: " + root +
                      "/Resources/BadSettings.json: name: missing; targetFramerate: expected an "
                      "integer, found a string",
                  "Resources: " + root +
                      "/Resources/Broken.json: line 4, column 1: syntax error while parsing "
                      "object - unexpected end of input; expected '}'",
              }));
}

TEST_F(ResourcesTest, RefusesNamesThatAreNotNames) {
    Resources::SetContentRoot(TestSupport::FixturePath("io/content"));
    struct Case {
        std::string name;
        std::string error;
    };
    const std::string notPath = "a resource name is not a path and may not contain '/' or '\\'";
    const std::string charset = "a resource name may use only letters, digits, space, '_', '.' and '-'";
    // '../TarnwellSettings' breaks two rules and reports the one about paths, so separators are
    // looked for before '..'. The newline is shown as '?' to keep the message on one line, while
    // the UTF-8 bytes of the accented letter are printed unchanged.
    const std::vector<Case> cases = {
        {"../TarnwellSettings", "Resources: refused to load '../TarnwellSettings': " + notPath},
        {"Resources/TarnwellSettings", "Resources: refused to load 'Resources/TarnwellSettings': " + notPath},
        {"..\\x", "Resources: refused to load '..\\x': " + notPath},
        {"..", "Resources: refused to load '..': a resource name may not contain '..'"},
        {"a..b", "Resources: refused to load 'a..b': a resource name may not contain '..'"},
        {"", "Resources: refused to load '': the name is empty"},
        {"Tarnwell*", "Resources: refused to load 'Tarnwell*': " + charset},
        {"line\nbreak", "Resources: refused to load 'line?break': " + charset},
        {"caf\xc3\xa9", "Resources: refused to load 'caf\xc3\xa9': " + charset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so the list below holds one error for the two calls
        // together: IsValidName itself logs nothing.
        LogCapture log;
        EXPECT_FALSE(Resources::IsValidName(c.name));
        EXPECT_EQ(Resources::Load<SettingsAsset>(c.name), nullptr);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
    }
    // The second name uses a space, '-', '_' and a single '.', which is allowed although '..' is
    // not.
    for (const char* ok : {"TarnwellSettings", "Scene Data-Container_2.v1"})
        EXPECT_TRUE(Resources::IsValidName(ok)) << ok;
}

}  // namespace
