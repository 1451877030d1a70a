#pragma once
// A filled rectangle with procedurally rounded corners, optionally filled only in part (bars):
// fillAmount 0..1 of the rectangle from fillOrigin along fillMethod.
#include "platform/ui/Graphic.h"

namespace Platform {

class Image : public Graphic {
public:
    enum class FillMethod { Horizontal = 0, Vertical = 1 };
    float cornerRadius = 0.0f;  // canvas units
    float fillAmount = 1.0f;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0: left / bottom, 1: right / top

    void Build(const RectTransform& rect, UiBuilder& out) override;

    template <class V>
    void Reflect(V& v) {
        v("color", color);
        v("raycastTarget", raycastTarget);
        v("cornerRadius", cornerRadius);
        v("fillAmount", fillAmount);
        v("fillMethod", fillMethod);
        v("fillOrigin", fillOrigin);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
};

}  // namespace Platform
