// Every shipped screen laid out on the phone shapes players hold, upright and sideways: every
// thing drawn stays on the screen, every label fits its own box, and no two controls (buttons,
// sliders and the labels that stand on their own) cover each other. The level's screens are
// checked in each of the level's phases, with the canvases that phase shows together.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/Registration.h"
#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/io/Resources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/scene/SceneBlueprint.h"
#include "template/Game.h"
#include "tests/support/TestSupport.h"

namespace Punchrun::Testing {
namespace {

using Platform::Object;
using Platform::ScreenRect;
using Platform::World;

struct Shape {
    int width, height;
};
constexpr Shape Shapes[] = {{540, 960}, {540, 1170}, {540, 1260}, {720, 960}, {960, 540}};

// The canvas a graphic is drawn on, or nullptr.
const Platform::Canvas* CanvasOf(const Object& o) {
    for (const Platform::Transform* t = &o.GetTransform(); t; t = t->Parent())
        if (const auto* c = t->GetObject().GetComponent<Platform::Canvas>()) return c;
    return nullptr;
}

bool OnScreenCanvas(const Object& o) {
    const Platform::Canvas* c = CanvasOf(o);
    return c && c->renderMode == Platform::CanvasRenderMode::ScreenSpaceOverlay && c->IsActiveAndEnabled();
}

// The nearest control at or above an object below its canvas (a button or a slider), or nullptr.
const Object* ControlAbove(const Object& o) {
    for (const Platform::Transform* t = &o.GetTransform(); t; t = t->Parent()) {
        const Object& at = t->GetObject();
        if (at.GetComponent<Platform::Button>() || at.GetComponent<Platform::Slider>()) return &at;
        if (at.GetComponent<Platform::Canvas>()) return nullptr;
    }
    return nullptr;
}

// A backdrop is stretched by its anchors across the whole screen one way (a fill, a band, a
// full-screen tap area): it is meant to run to the edges and to lie under everything. A box of a
// fixed size that happens to be wider than the screen is not one: it runs off.
bool Backdrop(const Platform::RectTransform& rt, glm::vec2 screen) {
    const ScreenRect& r = rt.Rect();
    const bool acrossX = rt.anchorMin.x <= 0.0f && rt.anchorMax.x >= 1.0f && r.min.x <= 0.5f &&
                         r.max.x >= screen.x - 0.5f;
    const bool acrossY = rt.anchorMin.y <= 0.0f && rt.anchorMax.y >= 1.0f && r.min.y <= 0.5f &&
                         r.max.y >= screen.y - 0.5f;
    return acrossX || acrossY;
}

bool Visible(const Platform::Graphic& g) {
    if (!g.IsActiveAndEnabled() || g.color.w <= 0.0f) return false;
    if (const auto* t = dynamic_cast<const Platform::Text*>(&g)) return !t->text.empty();
    return true;
}

struct Drawn {
    std::string path;
    ScreenRect rect;
};

// Lays the world's screens out at one size and lists every fault found.
std::vector<std::string> Faults(World& world, Shape shape) {
    Platform::Screen::SetSize(shape.width, shape.height);
    Platform::UiSystem::Install(world).Layout(world);
    const glm::vec2 screen(static_cast<float>(shape.width), static_cast<float>(shape.height));
    std::vector<std::string> faults;
    std::vector<Drawn> controls;
    std::set<const Object*> seenControls;

    std::vector<const Platform::Graphic*> graphics;
    for (const auto* t : world.FindAll<Platform::Text>()) graphics.push_back(t);
    for (const auto* i : world.FindAll<Platform::Image>()) graphics.push_back(i);
    for (const Platform::Graphic* g : graphics) {
        const Object& o = g->GetObject();
        if (!Visible(*g) || !OnScreenCanvas(o)) continue;
        const auto* rt = o.GetComponent<Platform::RectTransform>();
        if (!rt) continue;
        const ScreenRect& r = rt->Rect();
        const bool backdrop = Backdrop(*rt, screen);
        if (!backdrop && (r.min.x < -0.5f || r.min.y < -0.5f || r.max.x > screen.x + 0.5f || r.max.y > screen.y + 0.5f)) {
            std::ostringstream m;
            m << o.Path() << " runs off the screen: [" << r.min.x << ", " << r.min.y << "] – [" << r.max.x << ", "
              << r.max.y << "]";
            faults.push_back(m.str());
        }
        if (const auto* text = dynamic_cast<const Platform::Text*>(g)) {
            // Lay the label out as drawing does, then compare its lines with its box.
            Platform::UiDrawList list;
            Platform::UiBuilder builder{list};
            const_cast<Platform::Text*>(text)->Build(*rt, builder);
            if (text->LaidOutWidth() > r.Size().x + 0.5f || text->LaidOutHeight() > r.Size().y + 0.5f) {
                std::ostringstream m;
                m << o.Path() << " \"" << text->text << "\" takes " << text->LaidOutWidth() << " × "
                  << text->LaidOutHeight() << " px in a box of " << r.Size().x << " × " << r.Size().y;
                faults.push_back(m.str());
            }
        }
        // Controls: a button or slider with all it holds, and the labels that stand on their own.
        const Object* control = ControlAbove(o);
        const bool standingLabel = !control && dynamic_cast<const Platform::Text*>(g);
        if (control && !seenControls.insert(control).second) continue;
        if (!control && !standingLabel) continue;
        const Object& owner = control ? *control : o;
        const auto* ort = owner.GetComponent<Platform::RectTransform>();
        if (!ort || Backdrop(*ort, screen)) continue;
        controls.push_back({owner.Path(), ort->Rect()});
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const ScreenRect& a = controls[i].rect;
            const ScreenRect& b = controls[j].rect;
            const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
            const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
            if (w > 0.5f && h > 0.5f) faults.push_back(controls[i].path + " and " + controls[j].path + " overlap");
        }
    return faults;
}

Object* Named(World& world, const std::string& path) {
    for (Object* o : world.Objects())
        if (o->Path() == path || o->Path().ends_with("/" + path)) return o;
    return nullptr;
}

class ScreenLayout : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Resources::SetContentRoot(TestSupport::SourceRoot() + "/content");
        Platform::Resources::ClearCache();
        Tarnwell::Template::Game::ResetForTests();
        RegisterAllComponents();
    }
    void TearDown() override { Platform::Screen::SetSize(540, 960); }

    void Load(World& world, const char* scene) {
        Platform::SceneReadResult read = Platform::ReadScene(scene);
        ASSERT_TRUE(read.Ok()) << read.errors.front().Text();
        read.blueprint->Instantiate(world);
    }

    // Shows exactly the named objects of `all` (each found by its path's end) and checks the
    // layout at every shape.
    void Check(World& world, const std::string& what, const std::vector<std::string>& all,
               const std::vector<std::string>& shown) {
        for (const std::string& name : all) {
            Object* o = Named(world, name);
            ASSERT_NE(o, nullptr) << "no " << name;
            o->SetActive(std::find(shown.begin(), shown.end(), name) != shown.end());
        }
        for (Shape s : Shapes) {
            std::vector<std::string> faults = Faults(world, s);
            std::string joined;
            for (const std::string& f : faults) joined += "\n  " + f;
            EXPECT_TRUE(faults.empty()) << what << " at " << s.width << " × " << s.height << ":" << joined;
        }
    }
};

TEST_F(ScreenLayout, TheSplashAndLoadingScreensFitEveryShape) {
    for (const char* scene : {"scenes/Splash.json", "scenes/Loading.json"}) {
        World world;
        ASSERT_NO_FATAL_FAILURE(Load(world, scene));
        Check(world, scene, {}, {});
    }
}

// The level's screens in each phase: waiting for the start tap, walking, the final phase under
// its hold hint, and the win screen.
TEST_F(ScreenLayout, TheLevelScreensFitEveryShapeInEveryPhase) {
    World world;
    ASSERT_NO_FATAL_FAILURE(Load(world, "scenes/Level01.json"));
    const std::vector<std::string> all = {"StartCanvas", "ScoreCanvas", "ProgressCanvas", "HoldCanvas", "WinCanvas"};
    Check(world, "waiting for the tap", all, {"StartCanvas", "ScoreCanvas", "ProgressCanvas"});
    Check(world, "walking", all, {"ScoreCanvas", "ProgressCanvas"});
    Check(world, "the final phase", all, {"ScoreCanvas", "HoldCanvas"});
    Check(world, "the win screen", all, {"ScoreCanvas", "WinCanvas"});
}

// The tutorial's lessons over the level's screens: the hold lesson with its hand on its circle,
// then the release lesson.
TEST_F(ScreenLayout, TheTutorialLessonsFitEveryShape) {
    World world;
    ASSERT_NO_FATAL_FAILURE(Load(world, "scenes/Tutorial.json"));
    const std::vector<std::string> all = {"StartCanvas",  "ScoreCanvas", "ProgressCanvas", "HoldCanvas",
                                          "WinCanvas",    "TutorialCanvas", "TutorialCanvas/HoldPanel",
                                          "TutorialCanvas/Circle", "TutorialCanvas/Hand", "TutorialCanvas/ReleasePanel"};
    Check(world, "waiting for the tap", all, {"StartCanvas", "ScoreCanvas", "ProgressCanvas"});
    Check(world, "the hold lesson", all,
          {"ScoreCanvas", "ProgressCanvas", "TutorialCanvas", "TutorialCanvas/HoldPanel", "TutorialCanvas/Circle",
           "TutorialCanvas/Hand"});
    Check(world, "the release lesson", all,
          {"ScoreCanvas", "ProgressCanvas", "TutorialCanvas", "TutorialCanvas/ReleasePanel"});
    Check(world, "the win screen", all, {"ScoreCanvas", "WinCanvas"});
}

}  // namespace
}  // namespace Punchrun::Testing
