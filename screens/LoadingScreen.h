#pragma once
// The loading scene's progress display: a bar and a label that follow SceneHandler's
// LoadingProgress while the component is enabled.
//
// `slider` is any registered component with a float field "value" (0 to 1) and `text` any
// registered component with a string field "text"; both are set through their scene fields, so
// the display does not depend on one UI toolkit.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/io/Json.h"

namespace Tarnwell::Template {

class LoadingScreen : public Platform::Component {
public:
    Platform::Ref<Platform::Component> slider;
    Platform::Ref<Platform::Component> text;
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
    bool SetField(const Platform::Ref<Platform::Component>& target, const char* field,
                  const nlohmann::json& value);

    bool _reported = false;  // a bad target is logged once, not on every report
};

}  // namespace Tarnwell::Template
