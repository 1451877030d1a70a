#pragma once
// A camera post-process pass: after the camera has rendered, copies the image to its
// destination through `material` (the colour filter shader, content/shaders/ColorFilter.glsl),
// which tints it and adjusts its saturation and brightness. The values are pushed to the
// material every rendered frame, so changes show in the next frame.
//
// Needs a camera on its object: adding it to an object without one adds a camera too. The
// authoring menu lists it as "Tarnwell/Color Filter Camera".
#include <glm/vec4.hpp>
#include <memory>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace Tarnwell::Template::Shaders {

class ColorFilter : public Platform::Component {
public:
    static constexpr const char* MenuPath = "Tarnwell/Color Filter Camera";
    // Shader property ids of the filter's inputs.
    static const int TintID;        // "_Tint"
    static const int TintAmountID;  // "_TintAmount"
    static const int SaturationID;  // "_Saturation"
    static const int BrightnessID;  // "_Value"

    std::shared_ptr<Platform::Material> material;  // set in the scene, hidden from the inspector
    glm::vec4 tint{0.0f};                          // alpha is the tint's strength
    float saturation = 1.0f;                       // 0..2 (designer slider)
    float brightness = 1.0f;                       // 0..2 (designer slider)

    const glm::vec4& Tint() const { return tint; }
    void SetTint(const glm::vec4& value) { tint = value; }
    float Saturation() const { return saturation; }
    void SetSaturation(float value);  // clamped to 0..2
    float Brightness() const { return brightness; }
    void SetBrightness(float value);  // clamped to 0..2

    void Created() override;
    void ImageRendered(Platform::RenderTexture& source, Platform::RenderTexture& destination) override;

    template <class V>
    void Reflect(V& v) {
        v("material", material);
        v("tint", tint);
        v("saturation", saturation);
        v("brightness", brightness);
    }
    std::unique_ptr<Platform::Component> Clone() const override {
        return std::make_unique<ColorFilter>(*this);
    }
};

}  // namespace Tarnwell::Template::Shaders
