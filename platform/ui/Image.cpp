/*
 * Turns an image's rectangle into a single quad cut down to its filled part.
 */
#include "platform/ui/Image.h"

#include <algorithm>

namespace Platform {

void Image::Build(const RectTransform& rect, UiBuilder& out) {
    const ScreenRect& r = rect.Rect();
    glm::vec2 size = r.Size();
    float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    if (size.x <= 0 || size.y <= 0 || fill <= 0.0f || color.w <= 0.0f) return;
    glm::vec2 lo = r.min, hi = r.max;
    int axis = fillMethod == FillMethod::Vertical ? 1 : 0;
    if (fillOrigin == 0)
        hi[axis] = lo[axis] + size[axis] * fill;
    else
        lo[axis] = hi[axis] - size[axis] * fill;
    // The local corners are measured from the uncut rectangle's centre, so rounding ignores the
    // fill: 200 px filled to 0.25 from the left spans −100 to −50.
    glm::vec2 c = r.Center(), half = size * 0.5f;
    float radius = std::max(0.0f, cornerRadius) * std::abs(rect._map.scale.x);
    out.Quad(lo, hi, {0, 0}, {1, 1}, color, lo - c, hi - c, half, radius, 0.0f);
}

}  // namespace Platform
