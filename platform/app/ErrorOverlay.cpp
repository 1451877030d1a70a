/*
 * Shows one canvas with a panel and a label: the first Show builds them, and later ones only
 * rewrite the label's text and activate the root again. No pointer is kept between calls. Root and
 * Label search the world by object name each time, so the state lives in the world itself, and
 * Hide deactivates the root instead of destroying it.
 */
#include "platform/app/ErrorOverlay.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Platform {
namespace {

// Above every canvas a scene brings.
constexpr int OverlaySortOrder = 32000;
// Lines beyond this many are summed up in one, so the panel never runs off the screen.
constexpr size_t MostLines = 14;

constexpr const char* LabelName = "ContentErrorOverlayText";

// Found hidden or not (the world's name search sees only active objects).
Object* Root(const World& world) {
    for (Canvas* canvas : world.FindAll<Canvas>(true))
        if (canvas->GetObject().Name() == ErrorOverlay::ObjectName) return &canvas->GetObject();
    return nullptr;
}

Text* Label(const World& world) {
    for (Text* text : world.FindAll<Text>(true))
        if (text->GetObject().Name() == LabelName) return text;
    return nullptr;
}

}  // namespace

void ErrorOverlay::Show(World& world, const std::string& title, const std::vector<std::string>& lines) {
    Object* root = Root(world);
    if (!root) {
        root = &world.CreateObject(ObjectName);
        Canvas& canvas = root->AddComponent<Canvas>();
        canvas.sortOrder = OverlaySortOrder;
        canvas.referenceResolution = {1080.0f, 1920.0f};
        Object& panel = world.CreateObject("Panel", &root->GetTransform());
        RectTransform& rect = panel.AddComponent<RectTransform>();
        rect.anchorMin = {0.0f, 0.6f};
        rect.anchorMax = {1.0f, 1.0f};
        // The anchors span the full width and the top 40% of the canvas; the negative sizeDelta
        // then takes 40 units off the panel's width and height as a margin.
        rect.sizeDelta = {-40.0f, -40.0f};
        panel.AddComponent<Image>().color = {0.35f, 0.02f, 0.02f, 0.9f};
        Object& label = world.CreateObject(LabelName, &panel.GetTransform());
        RectTransform& text = label.AddComponent<RectTransform>();
        text.Stretch();
        text.sizeDelta = {-48.0f, -48.0f};
        Text& t = label.AddComponent<Text>();
        t.fontSize = 36.0f;
        t.alignment = TextAnchor::UpperLeft;
        // Messages are shown literally, so markup characters in an error are not taken for
        // formatting.
        t.richText = false;
        t.color = {1.0f, 0.93f, 0.85f, 1.0f};
        world.MarkSurvive(*root);
    }
    std::string body = title;
    // With 20 lines, the first 14 are listed and the last entry reads "… and 6 more"; with exactly
    // 14 there is no summary.
    for (size_t i = 0; i < lines.size() && i < MostLines; ++i) body += "\n\n" + lines[i];
    if (lines.size() > MostLines) body += "\n\n… and " + std::to_string(lines.size() - MostLines) + " more";
    if (Text* label = Label(world)) label->text = body;
    root->SetActive(true);
}

void ErrorOverlay::Hide(World& world) {
    if (Object* root = Root(world)) root->SetActive(false);
}

bool ErrorOverlay::Shown(const World& world) {
    const Object* root = Root(world);
    // Tests the root's own flag, the one that Show and Hide set.
    return root && root->ActiveSelf();
}

// The label keeps its last text while hidden, so visibility is checked first and a hidden overlay
// gives an empty string.
std::string ErrorOverlay::Says(const World& world) {
    const Platform::Text* label = Label(world);
    return Shown(world) && label ? label->text : std::string();
}

}  // namespace Platform
