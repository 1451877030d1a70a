// UI layout, drawing (pixels on both GL dialects) and pointer events.
#include <gtest/gtest.h>

#include "platform/core/BoundMethod.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/render/GlTestContext.h"
#include "tests/support/TestSupport.h"

using namespace Platform;
using namespace RenderTest;

namespace {

// Leaves the canvas's scaling settings at their defaults, which the pixel numbers in these tests
// rely on: 1080 × 1920 units is scale 1. The world owns the object.
Object& MakeCanvas(World& w, int sortOrder = 0) {
    Object& o = w.CreateObject("Canvas");
    o.AddComponent<Canvas>().sortOrder = sortOrder;
    o.AddComponent<RectTransform>();
    return o;
}

// A rectangle in canvas units anchored at the canvas's bottom-left corner.
template <class G = Image>
G& MakeGraphic(World& w, Object& parent, glm::vec2 pos, glm::vec2 size, glm::vec4 color,
               const char* name = "Graphic") {
    Object& o = w.CreateObject(name, &parent.GetTransform());
    auto& rt = o.AddComponent<RectTransform>();
    // With both anchors on one point, sizeDelta is the full size and not an addition to the
    // parent's. The zero pivot then makes anchoredPosition the rectangle's bottom-left corner.
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0, 0};
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    auto& g = o.AddComponent<G>();
    g.color = color;
    return g;
}

// ---- Layout (no GL) ------------------------------------------------------------------------

TEST(UiLayout, CanvasScalesFromTheReferenceResolution) {
    using M = CanvasScaleMatch;
    // One screen size and setting with the expected scale. For 1080 × 960 the width ratio is 1 and
    // the height ratio 0.5; a match of 0.5 gives 0.7071, the square root of 1 × 0.5, so the blend
    // is geometric and not the average 0.75. For 960 × 540 the ratios are 0.889 and 0.28125:
    // Shrink takes the smaller, Expand the larger.
    struct Case {
        glm::vec2 screen;
        M mode;
        float match;
        float scale;
    } cases[] = {
        {{540, 960}, M::MatchWidthOrHeight, 0.5f, 0.5f},
        {{1080, 1920}, M::MatchWidthOrHeight, 0.0f, 1.0f},
        {{1080, 960}, M::MatchWidthOrHeight, 0.0f, 1.0f},
        {{1080, 960}, M::MatchWidthOrHeight, 1.0f, 0.5f},
        {{1080, 960}, M::MatchWidthOrHeight, 0.5f, 0.70710678f},
        // The smaller ratio whatever the match: a tall phone by its width, landscape by its height.
        {{540, 1170}, M::Shrink, 1.0f, 0.5f},
        {{960, 540}, M::Shrink, 0.0f, 0.28125f},
        {{720, 960}, M::Shrink, 0.5f, 0.5f},
        {{540, 1170}, M::Expand, 0.0f, 0.609375f},
        {{960, 540}, M::Expand, 1.0f, 0.88888889f},
    };
    // Needs no world or screen, since ScaleFactor is given the screen size.
    Canvas c;
    for (const Case& k : cases) {
        c.screenMatchMode = k.mode;
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.ScaleFactor(k.screen), k.scale, 1e-5f)
            << k.screen.x << "x" << k.screen.y << " mode " << CanvasScaleMatchName(k.mode) << " match " << k.match;
    }
}

TEST(UiLayout, AnchorsPivotSizeAndScaleGiveScreenPixels) {
    Screen::SetSize(540, 960);  // half the reference: one canvas unit is half a pixel
    World w;
    Object& canvas = MakeCanvas(w);
    Object& panel = w.CreateObject("Panel", &canvas.GetTransform());
    auto& prt = panel.AddComponent<RectTransform>();
    prt.anchorMin = {0, 0};
    prt.anchorMax = {1, 0.5f};  // bottom half, full width
    prt.sizeDelta = {-100, 0};  // 50 units in from each side
    Object& child = w.CreateObject("Child", &panel.GetTransform());
    auto& crt = child.AddComponent<RectTransform>();
    crt.anchorMin = crt.anchorMax = {1, 1};  // the panel's top-right corner
    crt.pivot = {1, 1};
    crt.sizeDelta = {200, 100};
    crt.anchoredPosition = {-10, -20};
    UiSystem::Install(w).Layout(w);

    // The anchors span 1080 units, and sizeDelta takes off 100 around the centred pivot, leaving
    // 50 to 1030. At half scale that is 25 to 515 pixels.
    EXPECT_EQ(prt.Rect().min, glm::vec2(25, 0));
    EXPECT_EQ(prt.Rect().max, glm::vec2(515, 480));
    // The panel's corner is (1030, 960) units. The offset of (-10, -20) gives (1020, 940), or
    // (510, 470) in pixels, and the size of 200 × 100 units reaches 100 × 50 pixels down and left
    // from there.
    EXPECT_EQ(crt.Rect().max, glm::vec2(510, 470));
    EXPECT_EQ(crt.Rect().min, glm::vec2(410, 420));
    // The Transform sits at the pivot, in pixels.
    EXPECT_EQ(child.GetTransform().Position(), glm::vec3(510, 470, 0));

    // A local scale on the panel scales it and its children about the panel's pivot (its centre).
    panel.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    UiSystem::Install(w).Layout(w);
    // The panel's centre stays at (270, 240) and its half size shrinks from 245 × 240 to 122.5 ×
    // 120.
    EXPECT_EQ(prt.Rect().min, glm::vec2(147.5f, 120));
    EXPECT_EQ(prt.Rect().max, glm::vec2(392.5f, 360));
    // The child's corner was 240 right of and 230 above the panel's centre; halved, that is 120
    // and 115, giving (390, 355).
    EXPECT_EQ(crt.Rect().max, glm::vec2(390, 355));
}

// Moving a rect through SetPosition or its Transform moves its rectangle there, in pixels.
TEST(UiLayout, PositionInScreenPixelsMovesTheRectangle) {
    Screen::SetSize(540, 960);
    World w;
    Object& canvas = MakeCanvas(w);
    Image& hand = MakeGraphic(w, canvas, {0, 0}, {100, 100}, {1, 1, 1, 1});
    auto& rt = *hand.GetObject().GetComponent<RectTransform>();
    // A centred pivot makes the position and the rectangle's centre the same point, which the
    // checks below depend on.
    rt.pivot = {0.5f, 0.5f};
    UiSystem& ui = UiSystem::Install(w);
    // Set before the first layout has run, so the position has to survive that layout.
    rt.SetPosition({300, 200, 0});
    ui.Layout(w);
    EXPECT_EQ(rt.Rect().Center(), glm::vec2(300, 200));
    // Moving must not change the size: 100 units are still 50 pixels at half scale.
    EXPECT_EQ(rt.Rect().Size(), glm::vec2(50, 50));
    hand.GetTransform().SetPosition({100, 700, 0});
    ui.Layout(w);
    EXPECT_EQ(rt.Rect().Center(), glm::vec2(100, 700));
    // A second pass with nothing changed would show an offset that is added again on each layout.
    ui.Layout(w);  // and it stays there
    EXPECT_EQ(rt.Rect().Center(), glm::vec2(100, 700));
}

// A copy of a UI template made under a canvas is laid out in that canvas; a slider's value
// drives its fill.
TEST(UiLayout, TemplateCopiesUnderACanvasAndSliderFill) {
    Screen::SetSize(1080, 1920);
    World w;
    Object& canvas = MakeCanvas(w);
    Object& templ = w.CreateObject("Label Template");
    auto& trt = templ.AddComponent<RectTransform>();
    trt.anchorMin = trt.anchorMax = {0.5f, 0.5f};
    trt.sizeDelta = {300, 80};
    templ.AddComponent<Text>().text = "X 2";
    // The template is switched off and stands outside the canvas, so only the copy, switched on
    // below, should be laid out there.
    templ.SetActive(false);
    Object& copy = w.Instantiate(templ, &canvas.GetTransform());
    copy.SetActive(true);
    UiSystem& ui = UiSystem::Install(w);
    ui.Layout(w);
    auto* crt = copy.GetComponent<RectTransform>();
    ASSERT_TRUE(crt);
    // Both anchors are at the parent's middle, which at scale 1 is (540, 960).
    EXPECT_EQ(crt->Rect().Center(), glm::vec2(540, 960));
    EXPECT_EQ(copy.GetComponent<Text>()->text, "X 2");

    Object& bar = w.CreateObject("Bar", &canvas.GetTransform());
    auto& brt = bar.AddComponent<RectTransform>();
    brt.anchorMin = brt.anchorMax = {0, 0};
    brt.pivot = {0, 0};
    brt.sizeDelta = {400, 40};
    Object& fill = w.CreateObject("Fill", &bar.GetTransform());
    auto& frt = fill.AddComponent<RectTransform>();
    frt.anchorMin = {0, 0};
    // The fill is anchored across the whole bar, so without the slider it would stay 400 wide
    // whatever the value.
    frt.anchorMax = {1, 1};
    frt.sizeDelta = {0, 0};
    auto& slider = bar.AddComponent<Slider>();
    slider.fillRect = frt;
    // Goes up and then down to 0, so a fill that could only grow would fail. At 0.25 the width is
    // 400 × 0.25 = 100 pixels.
    for (float v : {0.25f, 1.0f, 0.0f}) {
        slider.SetValue(v);
        ui.Layout(w);
        EXPECT_FLOAT_EQ(frt.Rect().Size().x, 400 * v) << v;
    }
    // Values outside 0 to 1 are clamped when set, so Value never reports what was passed in here.
    slider.SetValue(7.0f);
    EXPECT_EQ(slider.Value(), 1.0f);
    slider.SetValue(-1.0f);
    EXPECT_EQ(slider.Value(), 0.0f);
}

TEST(RichText, ColorTagsNestAndBrokenTagsShowAsText) {
    glm::vec4 white(1), fade(1, 1, 1, 0.5f);
    auto chars = ParseRichText("a<color=#FF000080>b<color=blue>c</color>d</color>e", white);
    // Only the letters a to e count; well-formed tags leave no characters behind.
    ASSERT_EQ(chars.size(), 5u);
    EXPECT_EQ(chars[0].color, white);
    EXPECT_EQ(chars[1].color, glm::vec4(1, 0, 0, 128 / 255.0f));
    EXPECT_EQ(chars[2].color, glm::vec4(0, 0, 1, 1));
    // Closing the inner tag returns to the outer tag's colour, not to the base colour, so open
    // tags have to be stacked.
    EXPECT_EQ(chars[3].color, chars[1].color);
    EXPECT_EQ(chars[4].color, white);
    // The base alpha multiplies the tag's own: 1 × 0.5. A faded label therefore fades its tagged
    // parts as well.
    EXPECT_EQ(ParseRichText("<color=#FF0000FF>x</color>", fade)[0].color, glm::vec4(1, 0, 0, 0.5f));
    // In order: digits that are not hex, too few digits, an unknown tag, a closing tag with
    // nothing open, and a tag without its closing bracket.
    for (const char* broken : {"<color=#GG0000>x", "<color=#FF00>x", "<b>x", "</color>x", "<color=#FF0000"}) {
        auto c = ParseRichText(broken, white);
        EXPECT_GT(c.size(), 1u) << broken;  // the tag shows as characters
        EXPECT_EQ(c.back().color, white) << broken;
    }
    // The literal is split because a hex escape takes in all the hex digits after it, and the 2
    // would otherwise become part of it.
    auto utf = ParseRichText(
        "\xC3\x97"
        "2",
        white);  // "×2"
    // Three bytes but two characters, so the text is decoded as UTF-8 and not read byte by byte.
    ASSERT_EQ(utf.size(), 2u);
    EXPECT_EQ(utf[0].codepoint, 0xD7u);
}

TEST(Font, ABrokenFontFileIsRefusedWithItsName) {
    std::string error;
    // The last input is built with an explicit length of 6, since the zero bytes in it would
    // otherwise end the string at once.
    for (std::string bytes : {std::string(), std::string("hello world, not a font"),
                              std::string("\x00\x01\x00\x00\x00\x05", 6) + std::string(80, '\x7f')}) {
        EXPECT_FALSE(Font::FromBytes(bytes, "fonts/broken.ttf", error));
        EXPECT_NE(error.find("fonts/broken.ttf"), std::string::npos) << error;
    }
    std::string real = TestSupport::ReadFile(TestSupport::SourceRoot() + "/content/fonts/DejaVuSans.ttf");
    auto font = Font::FromBytes(real, "DejaVuSans", error);
    ASSERT_TRUE(font) << error;
    // The widths must come from the font itself; one fallback glyph for both letters would make
    // them equal.
    EXPECT_GT(font->GetGlyph('W').advance, font->GetGlyph('i').advance);
}

// ---- Pointer events ---------------------------------------------------------------------------

class Counter : public Component {
public:
    // Raised through the method name bound to a button, so it counts clicks that went through the
    // registry.
    int clicks = 0;
    void Clicked() { ++clicks; }
};

// Writes down the events in the order they arrive, so a test can compare a whole sequence and
// catch an extra, missing or misplaced one.
class Recorder : public Component {
public:
    std::vector<std::string> seen;
    void Enter(PointerEventData&) { seen.push_back("enter"); }
    void Exit(PointerEventData&) { seen.push_back("exit"); }
    void Down(PointerEventData&) { seen.push_back("down"); }
    void Up(PointerEventData&) { seen.push_back("up"); }
    void Click(PointerEventData&) { seen.push_back("click"); }
};

TEST(UiEvents, ClickHitsTheTopmostReceiverAndNeedsPressAndReleaseOnIt) {
    // The button below holds only the name "Clicked"; this registration ties it to the method and
    // has to be done before a click arrives.
    MethodRegistry::Register<Counter, &Counter::Clicked>("Clicked");
    Screen::SetSize(1080, 1920);
    World w;
    Object& back = MakeCanvas(w, 0);
    Object& front = MakeCanvas(w, 5);
    Image& under = MakeGraphic(w, back, {100, 100}, {400, 400}, {1, 0, 0, 1}, "Under");
    // Under covers 100 to 500 and Over 300 to 700 on both axes. So (400, 400) is in both, (150,
    // 150) only in Under and (600, 600) only in Over.
    Image& over = MakeGraphic(w, front, {300, 300}, {400, 400}, {0, 0, 1, 1}, "Over");
    auto& counter = w.CreateObject("Game").AddComponent<Counter>();
    auto& button = over.GetObject().AddComponent<Button>();
    button.onClick.push_back({Ref<Component>(counter), "Clicked"});
    auto& trigger = under.GetObject().AddComponent<EventTrigger>();
    auto& rec = w.CreateObject("Recorder").AddComponent<Recorder>();
    std::vector<std::string>& seen = rec.seen;
    using H = EventTriggerHandler;
    trigger.triggers = {{EventTriggerType::PointerDown, {H::Bind<&Recorder::Down>(rec)}},
                        {EventTriggerType::PointerUp, {H::Bind<&Recorder::Up>(rec)}},
                        {EventTriggerType::PointerClick, {H::Bind<&Recorder::Click>(rec)}},
                        {EventTriggerType::PointerEnter, {H::Bind<&Recorder::Enter>(rec)}},
                        {EventTriggerType::PointerExit, {H::Bind<&Recorder::Exit>(rec)}}};
    UiSystem& ui = UiSystem::Install(w);
    // Pointer frames come solely from the calls below, not from an input system.
    ui.readInput = false;
    ui.Layout(w);
    // A press is passed as down and held together, a drag as held alone, and a release as up
    // alone.
    auto frame = [&](bool down, bool held, bool up, glm::vec2 p) { ui.ProcessPointer(w, down, held, up, p); };

    frame(true, true, false, {400, 400});  // overlap: the front canvas wins
    frame(false, false, true, {400, 400});
    EXPECT_EQ(counter.clicks, 1);
    // The image underneath hears nothing at all: an event goes to the topmost receiver and does
    // not pass through it.
    EXPECT_TRUE(seen.empty());

    frame(true, true, false, {150, 150});  // only the back image is here
    frame(false, false, true, {150, 150});
    // Enter comes before down because the pointer was over the other image until this frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down", "up", "click"}));

    seen.clear();
    frame(true, true, false, {150, 150});
    frame(false, true, false, {900, 1500});  // dragged off it
    frame(false, false, true, {900, 1500});
    // There is no enter this time, as the pointer never left after the last click. The up still
    // goes to the control that was pressed, although the release happened elsewhere.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "exit", "up"}));  // no click off the control

    front.SetActive(false);  // a hidden canvas takes nothing
    ui.Layout(w);
    // This point lies in the hidden image alone, so a tap that was still accepted would raise the
    // count to 2.
    frame(true, true, false, {600, 600});
    frame(false, false, true, {600, 600});
    EXPECT_EQ(counter.clicks, 1);
}

// The event system reads the pointer through Input when the frame runs it.
TEST(UiEvents, ScriptedPointerThroughInputClicksAButton) {
    Screen::SetSize(1080, 1920);
    World w;
    // Neither UiSystem::Install nor Layout is called in this test; the ticks themselves have to
    // lay out the button and pass the pointer on.
    auto& input = w.AddSystem<InputSystem>(Slots::Input);
    input.SetWindowSize(1080, 1920);
    auto timeline = std::make_shared<PointerTimeline>();
    timeline->Press(2, {250, 250});
    timeline->Release(4, {250, 250});
    input.SetPointerSource(timeline);
    Object& canvas = MakeCanvas(w);
    Image& img = MakeGraphic(w, canvas, {200, 200}, {100, 100}, {1, 1, 1, 1});
    int clicks = 0;
    img.GetObject().AddComponent<Button>().AddListener([&] { ++clicks; });
    // Six ticks take in both the press at 2 and the release at 4. Held frames between them must
    // not count as further clicks.
    for (int i = 0; i < 6; ++i) w.Tick(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);
}

// ---- Pixels ---------------------------------------------------------------------------------

class UiGl : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ctx = std::make_unique<GlFixture>(GetParam(), 270, 480);  // a quarter of the reference
        // A fatal failure leaves SetUp here, so nothing below touches a world without a working
        // context.
        ASSERT_TRUE(ctx->Ok()) << ctx->error;
        auto& cam = ctx->world->CreateObject("Camera").AddComponent<Camera>();
        // An opaque black background gives uncovered pixels a known colour to compare with.
        cam.backgroundColor = {0, 0, 0, 1};
        canvas = &MakeCanvas(*ctx->world);
    }
    // Holds the world, and with it the canvas that the plain pointer below refers to.
    std::unique_ptr<GlFixture> ctx;
    Object* canvas = nullptr;
};

TEST_P(UiGl, ImageFillCoversItsShareOfTheRect) {
    // 400 × 200 units at (200, 400) → 100 × 50 pixels at (50, 100).
    Image& bar = MakeGraphic(*ctx->world, *canvas, {200, 400}, {400, 200}, {0, 1, 0, 1});
    bar.fillAmount = 0.5f;
    PixelImage img = ctx->Frame();
    int covered = 0;
    for (int y = 100; y < 150; ++y)
        for (int x = 50; x < 150; ++x) covered += Near(At(img, x, y), {0, 255, 0, 255}, 2);
    // Counting over the full rectangle catches a fill that is too wide as well as one that is too
    // narrow: half of 100 columns, times 50 rows.
    EXPECT_EQ(covered, 50 * 50);
    // The filled columns are 50 to 99, so this pixel and the next one straddle the edge.
    EXPECT_TRUE(Near(At(img, 99, 125), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(img, 100, 125), {0, 0, 0, 255}));
    bar.fillMethod = Image::FillMethod::Vertical;
    // Origin 1 fills from the top. A fifth of 50 rows is 10, rows 140 to 149, so row 145 is
    // covered and row 135 is not.
    bar.fillOrigin = 1;
    bar.fillAmount = 0.2f;  // the top 10 pixel rows
    PixelImage top = ctx->Frame();
    EXPECT_TRUE(Near(At(top, 60, 145), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(top, 60, 135), {0, 0, 0, 255}));
}

TEST_P(UiGl, RoundedCornersAndSortOrder) {
    Image& round = MakeGraphic(*ctx->world, *canvas, {200, 400}, {400, 400}, {1, 1, 1, 1});
    round.cornerRadius = 100;  // 25 pixels
    Object& top = MakeCanvas(*ctx->world, 3);
    MakeGraphic(*ctx->world, top, {500, 500}, {200, 200}, {1, 0, 0, 1});  // overlaps the right part
    // Created last but sorted lowest: the order must come from sortOrder and not from when a
    // canvas was made.
    Object& low = MakeCanvas(*ctx->world, -3);
    MakeGraphic(*ctx->world, low, {0, 0}, {1080, 1920}, {0, 0, 1, 1});  // under everything
    PixelImage img = ctx->Frame();
    // The corner's arc is centred at (75, 125) with radius 25. This pixel is about 33 away from
    // it, so the lowest canvas shows through.
    EXPECT_TRUE(Near(At(img, 51, 101), {0, 0, 255, 255})) << Str(At(img, 51, 101));  // the cut corner
    // On the same row as the arc's centre and 15 from it, so still inside the shape.
    EXPECT_TRUE(Near(At(img, 60, 125), {255, 255, 255, 255}));
    // White covers x 50 to 150 here and red 125 to 175, so this point lies under both.
    EXPECT_TRUE(Near(At(img, 130, 130), {255, 0, 0, 255}));  // higher sort order on top
}

TEST_P(UiGl, RichTextDrawsTheTaggedPartInItsColour) {
    Text& label = MakeGraphic<Text>(*ctx->world, *canvas, {40, 800}, {1000, 300}, {1, 1, 1, 1});
    // The same letters on both sides make the colour change fall at half the laid-out width.
    label.text = "HHHH<color=#FF0000FF>HHHH</color>";
    label.fontSize = 200;
    label.alignment = TextAnchor::MiddleLeft;
    // Drawn before the width is read, so that LaidOutWidth describes the text just laid out. The
    // 10 added to it is the label's left edge: 40 units at a quarter scale.
    PixelImage img = ctx->Frame();
    // Split the label at the middle of its laid-out width.
    int split = 10 + static_cast<int>(label.LaidOutWidth() / 2);
    int white = 0, red = 0, redOnLeft = 0, whiteOnRight = 0;
    for (int y = 200; y < 275; ++y)
        for (int x = 10; x < 260; ++x) {
            Rgba c = At(img, x, y);
            // The thresholds leave out the blended pixels at glyph edges, which are too dark to
            // count as either colour.
            bool isWhite = c.r > 200 && c.g > 200 && c.b > 200, isRed = c.r > 200 && c.g < 40 && c.b < 40;
            (x < split ? white : whiteOnRight) += isWhite;
            (x < split ? redOnLeft : red) += isRed;
        }
    // The lower bounds only prove that both halves were drawn; the two zeros below prove the
    // colours do not cross the split.
    EXPECT_GT(white, 200);
    EXPECT_GT(red, 200);
    EXPECT_EQ(redOnLeft, 0);
    EXPECT_EQ(whiteOnRight, 0);
}

// An outline rings the glyphs in its own colour and a shadow falls at its offset, both under the
// glyphs; they fade with the label's own alpha, and a label without them draws neither colour.
TEST_P(UiGl, OutlineAndShadowDrawAroundAndUnderTheGlyphs) {
    Text& label = MakeGraphic<Text>(*ctx->world, *canvas, {40, 800}, {1000, 400}, {1, 1, 1, 1});
    label.text = "HI";
    label.fontSize = 240;
    label.alignment = TextAnchor::MiddleLeft;
    struct Counts {
        // blueAboveText counts blue pixels above row 290, over the letters, where a shadow falling
        // downwards cannot reach.
        int white = 0, red = 0, blue = 0, blueAboveText = 0;
    };
    // Renders a new frame with the label's current settings. The rows scanned go 50 below and 30
    // above the label's own 200 to 300, to include what is drawn outside the glyphs.
    auto count = [&] {
        PixelImage img = ctx->Frame();
        Counts n;
        for (int y = 150; y < 330; ++y)
            for (int x = 0; x < 270; ++x) {
                Rgba c = At(img, x, y);
                n.white += c.r > 200 && c.g > 200 && c.b > 200;
                n.red += c.r > 200 && c.g < 40 && c.b < 40;
                bool blue = c.b > 200 && c.r < 40 && c.g < 40;
                n.blue += blue;
                n.blueAboveText += blue && y > 290;
            }
        return n;
    };
    // Outline and shadow are turned off by a zero alpha in their own colour; alpha is the label's.
    // In the last case both are opaque and only the label's alpha of 0 can hide them.
    struct Case {
        const char* what;
        glm::vec4 outline;
        glm::vec4 shadow;
        float alpha;
        bool red, blue;
    } cases[] = {
        {"plain", {1, 0, 0, 0}, {0, 0, 1, 0}, 1.0f, false, false},
        {"outlined", {1, 0, 0, 1}, {0, 0, 1, 0}, 1.0f, true, false},
        {"shadowed", {1, 0, 0, 0}, {0, 0, 1, 1}, 1.0f, false, true},
        {"both", {1, 0, 0, 1}, {0, 0, 1, 1}, 1.0f, true, true},
        {"both, faded out", {1, 0, 0, 1}, {0, 0, 1, 1}, 0.0f, false, false},
    };
    // The baseline for the white count, taken before the loop sets any outline or shadow.
    const Counts plain = count();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        label.outlineColor = k.outline;
        label.outlineWidth = 12;  // 3 pixels
        label.shadowColor = k.shadow;
        label.shadowOffset = {24, -40};  // 6 right, 10 down
        label.color = {1, 1, 1, k.alpha};
        Counts n = count();
        // Compares two truth values, so a case also fails when a colour turns up that should not.
        // The margin of 100 keeps a few stray pixels from deciding it.
        EXPECT_EQ(n.red > 100, k.red) << n.red;
        EXPECT_EQ(n.blue > 100, k.blue) << n.blue;
        EXPECT_EQ(n.blueAboveText, 0);  // the shadow falls below, never above
        // At alpha 0 the glyphs are gone as well, so there is no white left to compare.
        if (k.alpha > 0) {
            // An outline or shadow drawn over the letters would take away most of their white;
            // half is allowed for changes along the edges.
            EXPECT_GT(n.white, plain.white / 2);
        }  // the glyphs stay on top, readable
    }
}

// A button darkens while it is held down on it, and only then: not once the press slides off,
// and not after the release.
TEST_P(UiGl, AButtonDarkensWhileItIsHeld) {
    Image& face = MakeGraphic(*ctx->world, *canvas, {200, 400}, {400, 200}, {1, 1, 1, 1});
    Button& button = face.GetObject().AddComponent<Button>();
    // The tint multiplies the drawn colour: 255 × 0.5 rounds to 128. The child's green must darken
    // in the same way, so the tint has to reach what lies inside the button.
    button.pressedTint = {0.5f, 0.5f, 0.5f, 1.0f};
    Object& child = ctx->world->CreateObject("Mark", &face.GetTransform());
    auto& crt = child.AddComponent<RectTransform>();
    // 40 units are 10 pixels, small enough that the face can be sampled beside the mark.
    crt.sizeDelta = {40, 40};
    child.AddComponent<Image>().color = {0, 1, 0, 1};
    UiSystem& ui = UiSystem::Install(*ctx->world);
    ui.readInput = false;
    // The rectangle is read just below to place the pointer, so it must be laid out first.
    ui.Layout(*ctx->world);
    // The face is 100 pixels wide, so 30 right of its centre is still on it and clear of the mark.
    const glm::vec2 on = face.GetObject().GetComponent<RectTransform>()->Rect().Center() + glm::vec2(30, 0);
    // One pointer frame and the colours expected once it has been handled.
    struct Step {
        const char* what;
        bool down, held, up;
        glm::vec2 at;
        Rgba face, mark;
    } steps[] = {
        {"at rest", false, false, false, on, {255, 255, 255, 255}, {0, 255, 0, 255}},
        {"pressed", true, true, false, on, {128, 128, 128, 255}, {0, 128, 0, 255}},
        {"held", false, true, false, on, {128, 128, 128, 255}, {0, 128, 0, 255}},
        {"slid off", false, true, false, {10, 10}, {255, 255, 255, 255}, {0, 255, 0, 255}},
        {"back on", false, true, false, on, {128, 128, 128, 255}, {0, 128, 0, 255}},
        {"released", false, false, true, on, {255, 255, 255, 255}, {0, 255, 0, 255}},
    };
    // The steps are one continuous gesture and depend on their order. "Back on" darkens again
    // without a new press, because the press that began on the button is still held.
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        // The pointer is handled before the frame is drawn, so the picture shows this step's state
        // and not the last one's.
        ui.ProcessPointer(*ctx->world, k.down, k.held, k.up, k.at);
        PixelImage img = ctx->Frame();
        const glm::vec2 c = face.GetObject().GetComponent<RectTransform>()->Rect().Center();
        // 20 pixels from the centre is outside the mark, which reaches 5, and inside the face,
        // which reaches 50. The centre pixel checked next is the mark's.
        EXPECT_TRUE(Near(At(img, static_cast<int>(c.x) + 20, static_cast<int>(c.y)), k.face, 3))
            << Str(At(img, static_cast<int>(c.x) + 20, static_cast<int>(c.y)));
        EXPECT_TRUE(Near(At(img, static_cast<int>(c.x), static_cast<int>(c.y)), k.mark, 3))
            << Str(At(img, static_cast<int>(c.x), static_cast<int>(c.y)));
    }
}

// Runs the pixel tests once per value of the parameter, which SetUp passes to the GL fixture;
// ApiName puts the dialect into the test's name.
INSTANTIATE_TEST_SUITE_P(Apis, UiGl, ::testing::Values(false, true),
                         [](const auto& i) { return ApiName(i.param); });

}  // namespace
