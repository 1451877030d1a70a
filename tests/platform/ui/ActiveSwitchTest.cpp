// The active switch behind a start control: the tap that starts the game also hides the screen it
// was on, through an operation bound by name like the game's own.
#include <gtest/gtest.h>

#include "platform/core/ActiveSwitch.h"
#include "platform/core/BoundMethod.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"

using namespace Platform;

namespace {

class Starter : public Component {
public:
    int starts = 0;
    void Start() { ++starts; }
};

// A control covering its canvas, or the rectangle given, in canvas units from the bottom-left.
Button& MakeControl(World& w, Object& parent, const char* name, glm::vec2 pos = {0, 0},
                    glm::vec2 size = {0, 0}) {
    Object& o = w.CreateObject(name, &parent.GetTransform());
    auto& rt = o.AddComponent<RectTransform>();
    if (size == glm::vec2(0, 0)) {
        rt.Stretch();
    } else {
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
    }
    o.AddComponent<Image>();
    return o.AddComponent<Button>();
}

class StartScreen : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterActiveSwitchOperations();
        MethodRegistry::Register<Starter, &Starter::Start>("Start");
        Screen::SetSize(1080, 1920);
        starter = &w.CreateObject("Level").AddComponent<Starter>();
        start = &w.CreateObject("StartCanvas");
        start->AddComponent<Canvas>().sortOrder = 5;
        auto& hide = start->AddComponent<ActiveSwitch>();
        tap = &MakeControl(w, *start, "TapToStart");
        tap->onClick.push_back({Ref<Component>(*starter), "Start"});
        tap->onClick.push_back({Ref<Component>(hide), "Hide"});
        // A switch of its own inside the tap control, as the sound switch is.
        MakeControl(w, tap->GetObject(), "Sound", {800, 1700}, {200, 150}).AddListener([this] { ++sounds; });
        score = &w.CreateObject("ScoreCanvas");
        score->AddComponent<Canvas>();
        ui = &UiSystem::Install(w);
        ui->readInput = false;
        ui->Layout(w);
    }
    void Tap(glm::vec2 p) {
        ui->ProcessPointer(w, true, true, false, p);
        ui->ProcessPointer(w, false, false, true, p);
        ui->Layout(w);
    }

    World w;
    Starter* starter = nullptr;
    Object* start = nullptr;
    Object* score = nullptr;
    Button* tap = nullptr;
    UiSystem* ui = nullptr;
    int sounds = 0;
};

TEST_F(StartScreen, TheStartingTapHidesItsScreenSoLaterTapsStartNothing) {
    Tap({900, 1775});  // the sound switch, before the start: the screen stays
    Tap({900, 1775});
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(starter->starts, 0);
    EXPECT_TRUE(start->ActiveSelf());

    Tap({540, 600});
    EXPECT_EQ(starter->starts, 1);
    EXPECT_FALSE(start->ActiveSelf());
    EXPECT_TRUE(score->ActiveSelf());  // only the start screen goes

    for (glm::vec2 p : {glm::vec2(540, 600), glm::vec2(900, 1775)}) Tap(p);
    EXPECT_EQ(starter->starts, 1);
    EXPECT_EQ(sounds, 2);
    EXPECT_EQ(ui->HitTest({540, 600}), nullptr);
}

// A switch on the object it hides can show it again; one given a target switches that target;
// one whose target is gone says so and leaves its own object alone.
TEST_F(StartScreen, ShowHideOwnObjectTargetAndALostTarget) {
    auto& own = *start->GetComponent<ActiveSwitch>();
    ASSERT_TRUE(MethodRegistry::Invoke(own, "Hide"));
    ASSERT_TRUE(MethodRegistry::Invoke(own, "Hide"));  // already hidden: nothing changes
    EXPECT_FALSE(start->ActiveSelf());
    ASSERT_TRUE(MethodRegistry::Invoke(own, "Show"));
    EXPECT_TRUE(start->ActiveSelf());
    Tap({540, 600});  // and it works as a control again
    EXPECT_EQ(starter->starts, 1);

    Object& level = starter->GetObject();
    auto& remote = level.AddComponent<ActiveSwitch>();
    remote.target = *score;
    remote.Hide();
    EXPECT_FALSE(score->ActiveSelf());
    EXPECT_TRUE(level.ActiveSelf());
    level.SetActive(false);  // a hidden switch still switches
    remote.Show();
    EXPECT_TRUE(score->ActiveSelf());

    level.SetActive(true);
    w.Destroy(*score);
    w.Tick(0.0f);
    LogCapture log;
    remote.Hide();
    EXPECT_TRUE(level.ActiveSelf());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"The ActiveSwitch on Level has lost its target"});
}

}  // namespace
