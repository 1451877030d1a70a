#include "screens/LoadingScreen.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/scene/ComponentRegistry.h"
#include "template/scenes/SceneHandler.h"

namespace Tarnwell::Template {

using Handler = Platform::Event<void(int32_t)>::Handler;

void LoadingScreen::Enabled() {
    SceneHandler::LoadingProgress().ProgressChanged().Subscribe(
        Handler::Bind<&LoadingScreen::OnProgressChanged>(*this));
}

void LoadingScreen::Disabled() {
    SceneHandler::LoadingProgress().ProgressChanged().Unsubscribe(
        Handler::Bind<&LoadingScreen::OnProgressChanged>(*this));
}

void LoadingScreen::OnProgressChanged(int32_t progress) {
    SetField(slider, "value", static_cast<float>(progress) / 100.0f);
    SetField(text, "text", loadingText + std::to_string(progress) + "%");
}

bool LoadingScreen::SetField(const Platform::Ref<Platform::Component>& target, const char* field,
                             const nlohmann::json& value) {
    Platform::Component* component = target.TryGet();
    if (!component) return false;  // an empty field in the loading scene shows nothing
    const Platform::ComponentType* type = Platform::ComponentRegistry::Of(*component);
    Platform::Json::ReadReport report;
    Platform::Json::ReadContext context(report);
    bool found = type && type->readField(*component, field, value, context);
    if (found && report.Ok()) return true;
    if (!_reported)
        Platform::Log::Error("LoadingScreen: " + component->TypeName() + " has no field \"" + field +
                                 "\" to show the progress",
                             &GetObject());
    _reported = true;
    return false;
}

}  // namespace Tarnwell::Template
