// Configuration assets by resource name, the settings record, the shipped settings asset, and
// the one-of-a-kind scene components.
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "template/DataHelper.h"
#include "template/Singleton.h"
#include "template/TarnwellSettings.h"
#include "tests/template/core/GameFixture.h"

namespace Tarnwell::Template::Tests {

// Its FileName differs from the type name, so the resource it loads is Greetings. It reads only
// the _id field of that asset.
struct NamedAsset : DataInstance<NamedAsset> {
    static constexpr const char* FileName = "Greetings";
    std::string _id;
    template <class V>
    void Reflect(V& v) {
        v("_id", _id);
    }
};
// Used only for its resource name, which comes out as the type name; no asset is loaded through
// it.
struct UnnamedAsset : DataInstance<UnnamedAsset> {
    static constexpr const char* FileName = "";
    int32_t value = 0;
    template <class V>
    void Reflect(V& v) {
        v("value", value);
    }
};
// Declares no FileName, so its file must be called after the type: LateAsset.json.
struct LateAsset : DataInstance<LateAsset> {
    int32_t value = 0;
    template <class V>
    void Reflect(V& v) {
        v("value", value);
    }
};

class Unique : public Singleton<Unique> {};

namespace {

using Platform::LogCapture;

class SettingsAssetsTest : public GameFixture {};

TEST_F(SettingsAssetsTest, TheSettingsAssetIsLoadedOnceByItsTypeName) {
    auto first = TarnwellSettings::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->LevelLoadMethod, LevelLoadMethod::Addressables);
    EXPECT_EQ(first->DefaultSettings, (Settings{5, 45}));
    // Compares pointers, not contents: the second call must hand back the very object the first
    // one loaded.
    EXPECT_EQ(TarnwellSettings::Instance(), first);
}

TEST_F(SettingsAssetsTest, ResourceNameComesFromFileNameWhenItHasOne) {
    EXPECT_EQ(TarnwellSettings::ResourceName(), "TarnwellSettings");
    EXPECT_EQ(NamedAsset::ResourceName(), "Greetings");
    EXPECT_EQ(UnnamedAsset::ResourceName(), "UnnamedAsset");
    ASSERT_NE(NamedAsset::Instance(), nullptr);
    EXPECT_EQ(NamedAsset::Instance()->_id, "greetings-list");
}

TEST_F(SettingsAssetsTest, AMissingAssetGivesNothingSilentlyAndIsLookedForAgain) {
    TestSupport::TempDir content;
    std::filesystem::create_directories(content.Path() / "Resources");
    Platform::Resources::SetContentRoot(content.Path().string());
    LogCapture cap;
    // The miss must not be remembered. The file is written next, and the following call finds it
    // although the cache is not cleared in between.
    EXPECT_EQ(LateAsset::Instance(), nullptr);
    TestSupport::WriteFile(content / "Resources/LateAsset.json", R"({"value": 7})");
    ASSERT_NE(LateAsset::Instance(), nullptr);
    EXPECT_EQ(LateAsset::Instance()->value, 7);
    EXPECT_TRUE(cap.Lines().empty());
}

TEST_F(SettingsAssetsTest, ANewSettingsRecordAsksForThreeAndSixty) {
    EXPECT_EQ(Settings{}.reviewPromptLevel, 3);
    EXPECT_EQ(Settings{}.targetFramerate, 60);
}

TEST_F(SettingsAssetsTest, TheShippedSettingsAssetLoadsCleanly) {
    Platform::Resources::SetContentRoot(TestSupport::SourceRoot() + "/content");
    // Needed along with the new root, as an asset already loaded from the test content could
    // otherwise be handed back. The shipped values 3 and 60 differ from the test asset's 5 and 45,
    // so a mix-up would show.
    Platform::Resources::ClearCache();
    LogCapture cap;
    auto shipped = TarnwellSettings::Instance();
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->LevelLoadMethod, LevelLoadMethod::Default);
    EXPECT_EQ(shipped->DefaultSettings, (Settings{3, 60}));
    EXPECT_TRUE(cap.Lines().empty());
}

TEST_F(SettingsAssetsTest, WithoutTheSettingsAssetANewPlayerStartsWithBuiltInSettings) {
    TestSupport::TempDir empty;
    Platform::Resources::SetContentRoot(empty.Path().string());
    Platform::Resources::ClearCache();
    LogCapture cap;
    Game::Init();
    // Falls back to the record's own 3 and 60. Instance() is silent about a missing asset, so the
    // single error expected here has to come from start-up.
    EXPECT_EQ(DataHelper::Settings(), Settings{});
    ASSERT_EQ(cap.Errors().size(), 1u);
    EXPECT_NE(cap.Errors()[0].find("TarnwellSettings"), std::string::npos);
}

TEST_F(SettingsAssetsTest, SingletonKeepsTheFirstAndDestroysTheRestWithAWarningEach) {
    Platform::World world;
    EXPECT_EQ(Unique::Instance(), nullptr);  // none yet, and none cached

    std::vector<Unique*> made;
    // Made in the order A, B, C; the pointers are kept so that the survivor can be identified
    // exactly.
    for (const char* name : {"A", "B", "C"}) made.push_back(&world.CreateObject(name).AddComponent<Unique>());
    LogCapture cap;
    // The lookup itself does the clean-up. The first one made is kept, and the extras are reported
    // from the last back to the second, hence C before B.
    EXPECT_EQ(Unique::Instance(), made[0]);
    EXPECT_EQ(cap.Warnings(),
              (std::vector<std::string>{"There are multiple instances in the scene. Destroying C",
                                        "There are multiple instances in the scene. Destroying B"}));
    const auto lines = cap.Lines();
    EXPECT_EQ(lines[0].contextName, "C");
    // The world is checked after a tick, by which time the destroyed components must be gone.
    world.Tick(0.016f);
    EXPECT_EQ(world.FindAll<Unique>(), std::vector<Unique*>{made[0]});
    EXPECT_NE(world.FindObject("B"), nullptr);  // only the component goes, not its object

    EXPECT_EQ(Unique::Instance(), made[0]);
    // Still the two warnings from before: with one component left, a further lookup has nothing to
    // report.
    EXPECT_EQ(cap.Warnings().size(), 2u);
    world.Destroy(made[0]->GetObject());
    world.Tick(0.016f);
    // Once the survivor's object is destroyed, the lookup gives null rather than a stale pointer.
    EXPECT_EQ(Unique::Instance(), nullptr);
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
