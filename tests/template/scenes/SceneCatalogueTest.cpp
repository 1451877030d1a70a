// The level-number-to-scene mapping with won tutorial scenes, record equality, and the tutorial
// bookkeeping that records a won tutorial scene.
#include <stdexcept>

#include "platform/core/Startup.h"
#include "template/DataHelper.h"
#include "template/scenes/SceneComponents.h"
#include "tests/template/scenes/LevelLoadFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

class SceneCatalogue : public LevelLoadFixture {
protected:
    // Looks up the scene name for each level number, in the order given; an exception from the
    // lookup passes through to the test.
    std::vector<std::string> Map(const std::vector<int>& levels) {
        std::vector<std::string> names;
        for (int level : levels) names.push_back(SceneHelper::GetSceneDataAt(level)->SceneName);
        return names;
    }
    // Records a win directly, without playing. The name is "T" whatever the guid, which does no
    // harm because tutorial records are compared by guid and type.
    void Won(const std::string& guid) {
        DataHelper::Data().playedTutorialScenes.push_back(
            std::make_shared<SceneData>(guid, "T", SceneType::Tutorial));
    }
};

// T is the tutorial (type 1); the others keep the default type 0.
const SceneEntry T{"g-t", "T", 1}, A{"g-a", "A"}, B{"g-b", "B"}, C{"g-c", "C"};

// Unwon, the whole list cycles. Once a tutorial is won it drops out, and the level number is
// lowered by the number of wins, so the level after the tutorial gets the first scene left.
TEST_F(SceneCatalogue, MapsLevelsWithAndWithoutTheWonTutorial) {
    WriteContent({T, A, B, C}, "", 0);
    // Four scenes, so level 5 wraps round to the first.
    EXPECT_EQ(Map({1, 2, 4, 5}), (std::vector<std::string>{"T", "A", "C", "T"}));
    Won("g-t");
    // A, B and C are left and one win is taken off: level 2 gives index 0 (A), level 7 gives index
    // 5, which wraps to 2 (C). Levels 1, 0 and -3 fall below the start and get the first scene.
    EXPECT_EQ(Map({2, 3, 4, 5, 7, 1, 0, -3}),
              (std::vector<std::string>{"A", "B", "C", "A", "C", "A", "A", "A"}));

    // The win above still counts, as WriteContent leaves the save data alone. With A and B left,
    // level 5 gives index 3, which wraps to 1 (B).
    WriteContent({A, T, B}, "", 0);
    EXPECT_EQ(Map({1, 3, 4, 5}), (std::vector<std::string>{"A", "B", "A", "B"}));
}

TEST_F(SceneCatalogue, EmptyOrUsedUpCatalogueIsOutOfRange) {
    WriteContent({}, "", 0);
    EXPECT_THROW(SceneHelper::GetSceneDataAt(1), std::out_of_range);
    // Here the catalogue has scenes, but both are won tutorials, so nothing is left to choose
    // from.
    WriteContent({T, {"g-t2", "T2", 1}}, "", 0);
    Won("g-t");
    Won("g-t2");
    EXPECT_THROW(SceneHelper::GetSceneDataAt(1), std::out_of_range);
    // More won entries than scenes (a tutorial recorded twice): what is left still cycles.
    WriteContent({T, A}, "", 0);
    // Joins the two wins recorded above, which makes three records against two scenes.
    Won("g-t");
    EXPECT_EQ(Map({1, 2, 3}), (std::vector<std::string>{"A", "A", "A"}));
}

// Plays the tutorial through the real game flow, then checks that the saved record still matches
// its catalogue entry when only guid and type agree.
TEST_F(SceneCatalogue, SavedCopiesStillLeaveOutTheWonTutorialAfterARestartAndARename) {
    WriteContent({T, A, B}, "", 0);
    Game::LevelData().OnLoaded(SceneHelper::GetSceneDataAt(1));
    Game::Start();
    // A win through Game::End also moves the saved level on from 1 to 2, which is checked after
    // the restart.
    Game::End(GameResult::Win);
    ASSERT_EQ(DataHelper::Data().playedTutorialScenes.size(), 1u);
    EXPECT_EQ(DataHelper::Data().playedTutorialScenes[0],
              SceneHelper::DataContainer()->Scenes[0]);  // the same object

    WriteContent({{"g-t", "Tutorial renamed", 1}, A, B}, "", 0);
    Restart();
    const auto& saved = DataHelper::Data().playedTutorialScenes;
    ASSERT_EQ(saved.size(), 1u);
    // Since the two are different objects now, leaving out the tutorial cannot rest on comparing
    // pointers.
    EXPECT_NE(saved[0], SceneHelper::DataContainer()->Scenes[0]);  // a copy read from the file
    EXPECT_EQ(DataHelper::Data().level, 2);
    EXPECT_EQ(Map({2, 3, 4}), (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(SceneCatalogue, OnlyAWonTutorialIsRecordedAndSaved) {
    struct Case {
        int type;
        GameResult result;
        bool recorded;
    } cases[] = {{0, GameResult::Win, false},
                 {1, GameResult::Lose, false},
                 {1, GameResult::None, false},
                 {1, GameResult::Win, true}};
    for (const Case& c : cases) {
        // Restart keeps the save file, so without this a file from earlier would carry its records
        // into the case and spoil the existence check at the end.
        Platform::Files::Remove(SavePath());
        Restart();
        auto scene = std::make_shared<SceneData>("g", "S", static_cast<SceneType>(c.type));
        Game::LevelData().OnLoaded(scene);
        Game::Start();
        // The record only goes to Ended here; a Win would also advance the level, so drive the
        // record itself to see the bookkeeping alone.
        Game::LevelData().LevelCompleted(c.result, std::nullopt);
        const auto& played = DataHelper::Data().playedTutorialScenes;
        EXPECT_EQ(played.size(), c.recorded ? 1u : 0u) << c.type << " " << static_cast<int>(c.result);
        if (c.recorded) {
            EXPECT_EQ(played[0], scene);  // the record itself, not a copy
        }
        // The file was removed above, so it exists here only if recording the win saved it.
        EXPECT_EQ(Platform::Files::Exists(SavePath()), c.recorded);
    }
}

// Runs the start-up moments one by one to show that wins are recorded only from AfterFirstScene
// on.
TEST_F(SceneCatalogue, BookkeepingStartsWithTheThirdStartUpRegistration) {
    WriteContent({T, A}, "", 0);
    // Undoes the direct Init calls made by the fixture, so that only the registered start-up steps
    // set things up.
    Game::ResetForTests();
    SceneHelper::ResetForTests();
    Platform::Startup::Reset();
    RegisterTemplateStartupWithScenes();
    Platform::Startup::Run(Platform::StartupMoment::BeforeAnyScene);
    Platform::Startup::Run(Platform::StartupMoment::AfterCodeLoaded);
    auto tutorial = SceneHelper::GetSceneDataAt(1);
    // Plays the same win before and after the last moment, so the start-up step is the only
    // difference between the two outcomes.
    auto end = [&] {
        Game::LevelData().OnLoaded(tutorial);
        Game::Start();
        Game::LevelData().LevelCompleted(GameResult::Win, std::nullopt);
    };
    end();  // before the first scene: nobody keeps the books yet
    EXPECT_TRUE(DataHelper::Data().playedTutorialScenes.empty());
    Platform::Startup::Run(Platform::StartupMoment::AfterFirstScene);
    end();
    EXPECT_EQ(DataHelper::Data().playedTutorialScenes.size(), 1u);
}

// SceneData compares guid and type and ignores the name; SceneDataBase does count the name.
TEST(SceneRecords, EqualityAndHashingFollowTheirOwnRules) {
    SceneData a("g", "A", SceneType::Tutorial), renamed("g", "B", SceneType::Tutorial),
        other("g", "A", SceneType::Default);
    SceneDataBase base("g", "A"), baseRenamed("g", "B");
    // Equal records must also hash alike, so the name has to stay out of the hash too.
    EXPECT_TRUE(a.Equals(&renamed));
    EXPECT_EQ(a.GetHashCode(), renamed.GetHashCode());
    EXPECT_FALSE(a.Equals(&other));
    EXPECT_FALSE(a.Equals(static_cast<const SceneData*>(nullptr)));
    EXPECT_TRUE(base.Equals(&base));
    EXPECT_FALSE(base.Equals(&baseRenamed));
    // A separate object with the same values, which shows that equality does not depend on
    // identity.
    SceneDataBase copy = base;
    EXPECT_TRUE(base.EqualsObject(&copy));
    EXPECT_EQ(base.GetHashCode(), copy.GetHashCode());
    // Different run-time classes are never equal, in either direction.
    EXPECT_FALSE(base.EqualsObject(&a));
    // Asked from both sides because each class has its own rule, and equality has to be symmetric.
    EXPECT_FALSE(a.EqualsObject(&base));
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
