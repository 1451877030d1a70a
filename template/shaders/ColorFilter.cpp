/*
 * Hands the filter's current values to the material and then draws the image through it. The
 * setters clamp saturation and brightness, but the fields are public and ImageRendered passes them
 * on as they stand, so values written directly or through Reflect are not clamped.
 */
#include "template/shaders/ColorFilter.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Shader.h"

namespace Tarnwell::Template::Shaders {

using Platform::Shader;

// Looked up once, during static initialisation, so rendering passes integers instead of names.
const int ColorFilter::TintID = Shader::PropertyToID("_Tint");
const int ColorFilter::TintAmountID = Shader::PropertyToID("_TintAmount");
const int ColorFilter::SaturationID = Shader::PropertyToID("_Saturation");
const int ColorFilter::BrightnessID = Shader::PropertyToID("_Value");

void ColorFilter::SetSaturation(float value) {
    saturation = std::clamp(value, 0.0f, 2.0f);
}
void ColorFilter::SetBrightness(float value) {
    brightness = std::clamp(value, 0.0f, 2.0f);
}

void ColorFilter::Created() {
    if (!GetObject().GetComponent<Platform::Camera>()) GetObject().AddComponent<Platform::Camera>();
}

void ColorFilter::ImageRendered(Platform::RenderTexture& source, Platform::RenderTexture& destination) {
    // A missing material stops this hook like any missing scene reference; the renderer then
    // passes the image through unfiltered.
    if (!material) throw Platform::MissingReference("The ColorFilter's material is not assigned");
    material->SetColor(TintID, tint);
    // Alpha travels inside the colour and again as its own input; the default tint gives 0 here.
    material->SetFloat(TintAmountID, tint.w);
    material->SetFloat(SaturationID, saturation);
    material->SetFloat(BrightnessID, brightness);
    Platform::Graphics::Blit(source, destination, *material);
}

}  // namespace Tarnwell::Template::Shaders
