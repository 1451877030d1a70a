#include "screens/LoadingScreen.h"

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

// An empty field in the loading scene throws MissingReference here, which the main thread's
// queue logs; the next report tries again.
void LoadingScreen::OnProgressChanged(int32_t progress) {
    slider->SetValue(static_cast<float>(progress) / 100.0f);
    text->text = loadingText + std::to_string(progress) + "%";
}

}  // namespace Tarnwell::Template
