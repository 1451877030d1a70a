// What a frame costs the CPU to draw: the test scene (500 lit objects, 50 glass ones, a
// shadow-casting light and a full UI), 200 identical coins, and 1,000 glyphs of text.
// Times are the CPU's submission only: the GPU is waited for outside the timed part.
//
// PUNCHRUN_RENDER_SHOT=file.png writes the test scene's frame as a PNG (docs/ keeps one).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/io/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/GlDevice.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

using namespace Platform;

namespace {

// Builds a hidden GL context and a World around it for each benchmark run, fills the World with
// generated content, and measures how long the engine takes to issue a frame. Every benchmark
// follows the same path: open the context, leave if that failed, build the content, warm up, then
// time each iteration by hand and let the GPU finish after the clock has stopped. The device
// argument picks what receives the draws. The helpers below only create objects in the World they
// are given, which owns them, while meshes and materials are shared between renderers through
// shared_ptr.
struct Gl {
    std::unique_ptr<GraphicsContext> gfx;
    std::unique_ptr<World> world;
    RenderSystem* render = nullptr;

    // The null device replaces only the renderer's backend: a GL context is opened for it too, so
    // that run is also skipped where none can be had. When opening fails, world and render stay
    // null, and callers must test world before using either.
    explicit Gl(bool gles = false, bool null = false) {
        GraphicsOptions o;
        o.visible = false;
        o.gles = gles;
        o.vsync = false;
        std::string error;
        gfx = GraphicsContext::Open(o, error);
        if (!gfx) return;
        // Set from the drawable size before any content exists, since the glyph benchmark later
        // reads Screen for its overlay size.
        Screen::SetSize(gfx->DrawableSize().x, gfx->DrawableSize().y);
        world = std::make_unique<World>();
        if (null)
            render = &RenderSystem::Install(*world, std::make_unique<NullDevice>());
        else
            render = &RenderSystem::Install(*world, std::make_unique<GlDevice>(gles));
    }
    // The world has to go while the context is still open, because the renderer installed in it
    // may hold GL objects. The explicit reset keeps that order even if the fields are rearranged.
    ~Gl() { world.reset(); }
};

// Colours a copy, so the loaded material keeps its own colour and each call yields a separate
// Material. Objects that should share one must be handed the same pointer, not two calls with
// equal colours.
std::shared_ptr<Material> Tinted(const char* path, glm::vec4 color) {
    auto m = std::make_shared<Material>(*Assets::Load<Material>(path));
    m->SetColor("_Color", color);
    return m;
}

void AddRenderer(World& w, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, glm::vec3 p,
                 glm::vec3 scale = glm::vec3(1)) {
    Object& o = w.CreateObject("R");
    o.GetTransform().SetPosition(p);
    o.GetTransform().SetLocalScale(scale);
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.material = std::move(m);
}

// Both anchors get the same point, so the size comes from sizeDelta alone and does not follow the
// parent's.
RectTransform& UiRect(World& w, Transform& parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    Object& o = w.CreateObject("UI", &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return rt;
}

// The test scene: a track with 500 lit objects along it, 50 glass boxes, coins, a sun with
// shadows, and a HUD (level label, progress bar, score counter, buttons).
void BuildTestScene(World& w) {
    // Must precede the first Tinted call, which loads a material from disk.
    RegisterRenderAssetLoaders();
    Object& cam = w.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.GetTransform().SetPosition({0, 6, -9});
    cam.GetTransform().LookAt({0, 0, 6});
    cam.AddComponent<Camera>().backgroundColor = {0.55f, 0.75f, 0.95f, 1};
    Object& sun = w.CreateObject("Sun");
    sun.GetTransform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>().shadowDistance = 40;
    w.CreateObject("Environment").AddComponent<RenderSettings>();

    AddRenderer(w, std::make_shared<Mesh>(Primitives::Plane({60, 200})),
                Tinted("materials/Lit.json", {0.45f, 0.7f, 0.4f, 1}), {0, 0, 60});
    AddRenderer(w, std::make_shared<Mesh>(Primitives::Box({4, 0.2f, 200})),
                Tinted("materials/Lit.json", {0.72f, 0.68f, 0.66f, 1}), {0, 0.1f, 60});
    std::shared_ptr<Mesh> meshes[] = {std::make_shared<Mesh>(Primitives::RoundedBox({1, 1, 1}, 0.15f, 3)),
                                      std::make_shared<Mesh>(Primitives::Sphere(0.5f)),
                                      std::make_shared<Mesh>(Primitives::Capsule(0.3f, 1.4f)),
                                      std::make_shared<Mesh>(Primitives::Cylinder(0.4f, 1.0f))};
    std::shared_ptr<Material> colors[] = {Tinted("materials/Lit.json", {0.95f, 0.35f, 0.3f, 1}),
                                          Tinted("materials/Lit.json", {0.3f, 0.55f, 0.95f, 1}),
                                          Tinted("materials/Lit.json", {0.98f, 0.8f, 0.25f, 1}),
                                          Tinted("materials/Lit.json", {0.6f, 0.4f, 0.85f, 1})};
    // With the ground and the track above, 498 makes 500 lit objects. Even and odd neighbours
    // stand on opposite sides at the same z, and the colour changes every four objects, so all 16
    // pairs of mesh and colour occur. For i = 5: side = 3 + 5 * 1.3 = 9.5, z = 2 * 0.8 = 1.6, the
    // sphere in the second colour.
    for (int i = 0; i < 498; ++i) {
        float side = (i % 2 ? 1.0f : -1.0f) * (3.0f + static_cast<float>(i % 7) * 1.3f);
        AddRenderer(w, meshes[i % 4], colors[(i / 4) % 4], {side, 0.6f, static_cast<float>(i / 2) * 0.8f});
    }
    auto glass = Assets::Load<Material>("materials/Glass.json");
    auto cube = std::make_shared<Mesh>(Primitives::Box({1.4f, 1.4f, 1.4f}));
    // Three lanes at x = -1.2, 0 and 1.2, spaced 3.5 apart in z from 4 to 175.5. All 50 share one
    // mesh and one material.
    for (int i = 0; i < 50; ++i)
        AddRenderer(w, cube, glass,
                    {static_cast<float>(i % 3 - 1) * 1.2f, 0.9f, 4.0f + static_cast<float>(i) * 3.5f});

    Object& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>();
    Transform& c = canvas.GetTransform();
    auto label = [&](glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, const char* text, float px) {
        auto& t = UiRect(w, c, anchor, pos, size).GetObject().AddComponent<Text>();
        t.text = text;
        t.fontSize = px;
        return &t;
    };
    label({0.5f, 1}, {0, -140}, {800, 120}, "LEVEL 7", 96);
    auto& barBack = UiRect(w, c, {0.5f, 1}, {0, -260}, {700, 44}).GetObject().AddComponent<Image>();
    barBack.color = {0, 0, 0, 0.35f};
    barBack.cornerRadius = 22;
    // A child of the bar's back, anchored to its left edge; 350 is half the 700 width, which lays
    // the fill over the back if the pivot is central.
    auto& barRect = UiRect(w, barBack.GetTransform(), {0, 0.5f}, {350, 0}, {700, 44});
    auto& bar = barRect.GetObject().AddComponent<Image>();
    bar.color = {1, 0.8f, 0.2f, 1};
    bar.cornerRadius = 22;
    bar.fillAmount = 0.62f;
    auto& coinsBack = UiRect(w, c, {1, 1}, {-170, -120}, {260, 90}).GetObject().AddComponent<Image>();
    coinsBack.color = {0, 0, 0, 0.4f};
    coinsBack.cornerRadius = 45;
    label({1, 1}, {-170, -120}, {260, 90}, "<color=#FFD23CFF>$</color> 1250", 64);
    // Centres at x = -320, 0 and 320 with a width of 280 leave gaps of 40. These are plain Images
    // without a Button component.
    for (int i = 0; i < 3; ++i) {
        auto& b = UiRect(w, c, {0.5f, 0}, {static_cast<float>(i - 1) * 320, 220}, {280, 120})
                      .GetObject()
                      .AddComponent<Image>();
        b.color = {0.2f, 0.6f + 0.1f * i, 0.3f, 0.9f};
        b.cornerRadius = 40;
    }
    auto& hint = UiRect(w, c, {0.5f, 0}, {0, 400}, {1020, 110}).GetObject().AddComponent<Image>();
    hint.color = {0, 0, 0, 0.45f};
    hint.cornerRadius = 55;
    label({0.5f, 0}, {0, 400}, {1000, 100}, "HOLD TO <color=#FF5040FF>STRETCH</color>, RELEASE TO PUNCH", 54);
    auto& slider = UiRect(w, c, {0.5f, 0}, {0, 80}, {600, 30}).GetObject().AddComponent<Slider>();
    slider.SetValue(0.4f);
}

// Blocks until the GPU has carried out everything submitted. Without it, work queued by one
// iteration could stall the next one inside its timed part.
void WaitForGpu() {
    glFinish();
}

void BM_TestSceneFrame(benchmark::State& state) {
    Gl gl(state.range(0) == 1, state.range(0) == 2);
    if (!gl.world) return state.SkipWithError("no GL context");
    BuildTestScene(*gl.world);
    for (int i = 0; i < 3; ++i) gl.world->Tick(1.0f / 60);  // first uploads and compiles
    if (const char* shot = std::getenv("PUNCHRUN_RENDER_SHOT")) {
        gl.world->Tick(1.0f / 60);
        // Read before Swap, as the back buffer's contents are undefined once it has been swapped.
        WritePng(shot, gl.gfx->ReadPixels());
        gl.gfx->Swap();
    }
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        gl.world->Tick(1.0f / 60);
        auto t1 = std::chrono::steady_clock::now();
        // Takes seconds, and counts only because the benchmark is registered with UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        WaitForGpu();
    }
    state.counters["drawCalls"] = gl.render->Stats().drawCalls;
    state.counters["instances"] = gl.render->Stats().instances;
}
// device: 0 GL 3.3 core, 1 GLES 3.0, 2 the null device (the engine's own CPU work alone)
BENCHMARK(BM_TestSceneFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("device")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// All coins share one mesh and one material, so the drawCalls counter shows how well the renderer
// batches identical objects.
void BM_TwoHundredCoins(benchmark::State& state) {
    Gl gl(false, state.range(0) == 2);
    if (!gl.world) return state.SkipWithError("no GL context");
    RegisterRenderAssetLoaders();
    World& w = *gl.world;
    Object& cam = w.CreateObject("Camera");
    cam.GetTransform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>();
    auto coin = std::make_shared<Mesh>(Primitives::Cylinder(0.2f, 0.05f, 20));
    auto gold = Tinted("materials/Lit.json", {1, 0.8f, 0.2f, 1});
    // Integer division makes 10 rows of 20, half a unit apart. Coin 25 is in column 5, row 1: x =
    // (5 - 10) * 0.5 = -2.5, y = (1 - 5) * 0.5 = -2.
    for (int i = 0; i < 200; ++i) AddRenderer(w, coin, gold, {(i % 20 - 10) * 0.5f, (i / 20 - 5) * 0.5f, 0});
    for (int i = 0; i < 3; ++i) w.Tick(1.0f / 60);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        w.Tick(1.0f / 60);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        WaitForGpu();
    }
    state.counters["drawCalls"] = gl.render->Stats().drawCalls;
}
// There is no Arg(1): this benchmark never asks Gl for GLES, so it would only repeat the GL run.
BENCHMARK(BM_TwoHundredCoins)
    ->Arg(0)
    ->Arg(2)
    ->ArgName("device")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// 1,000 glyphs laid out again every iteration (the text changes) and drawn.
void BM_ThousandGlyphs(benchmark::State& state) {
    Gl gl(false, state.range(0) == 2);
    if (!gl.world) return state.SkipWithError("no GL context");
    World& w = *gl.world;
    Object& canvas = w.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>().Stretch();
    auto& rt = UiRect(w, canvas.GetTransform(), {0.5f, 0.5f}, {0, 0}, {1040, 1800});
    auto& text = rt.GetObject().AddComponent<Text>();
    text.fontSize = 30;
    std::string a, b;
    for (int i = 0; i < 1000; ++i) {
        a += static_cast<char>('A' + i % 26);
        b += static_cast<char>('a' + i % 26);
        // A space after every 40 letters gives the layout places to break the line. Each string
        // ends up with 1,000 letters and 25 spaces.
        if (i % 40 == 39) a += ' ', b += ' ';
    }
    UiSystem& ui = UiSystem::Install(w);
    ui.Layout(w);
    bool flip = false;
    for (auto _ : state) {
        // Alternates upper and lower case, starting with a, so the text differs from the last
        // iteration's and must be laid out afresh. Assigned before the clock starts to keep the
        // string copy out of the time.
        text.text = (flip = !flip) ? a : b;
        auto t0 = std::chrono::steady_clock::now();
        // Layout and drawing are called directly instead of through Tick, so the rest of the frame
        // is not measured.
        ui.Layout(w);
        ui.DrawOverlay(gl.render->Device(), {Screen::Width(), Screen::Height()});
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        WaitForGpu();
    }
    state.counters["quads"] = ui.QuadCount();
}
BENCHMARK(BM_ThousandGlyphs)
    ->Arg(0)
    ->Arg(2)
    ->ArgName("device")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Stays outside the unnamed namespace, because it defines main, which must be global.
BENCHMARK_MAIN();
