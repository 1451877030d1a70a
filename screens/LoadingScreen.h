#pragma once
// The loading scene's progress display: a bar and a label that follow SceneHandler's
// LoadingProgress while the component is enabled.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace Tarnwell::Template {

class LoadingScreen : public Platform::Component {
public:
    Platform::Ref<Platform::Slider> slider;  // the bar, 0 to 1
    Platform::Ref<Platform::Text> text;      // "<loadingText><percent>%"
    std::string loadingText = "Loading...";

    template <class V>
    void Reflect(V& v) {
        v("slider", slider);
        v("text", text);
        v("loadingText", loadingText);
    }

    void Enabled() override;
    void Disabled() override;
    std::string TypeName() const override { return "LoadingScreen"; }

private:
    void OnProgressChanged(int32_t progress);
};

}  // namespace Tarnwell::Template
