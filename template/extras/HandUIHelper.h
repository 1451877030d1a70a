#pragma once
// A hand image that follows the finger on a screen-space canvas: while switched on it appears
// where the finger goes down, follows it while held and hides when it is lifted; while switched
// off it stays hidden. A scene switches it on with `_active` or code through SetActive.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/ui/RectTransform.h"

namespace Tarnwell::Template::Extras {

class HandUIHelper : public Platform::Component {
public:
    bool Active() const { return _active; }
    // Switching off hides the hand at once; switching on shows it only at the next press.
    void SetActive(bool value);

    void LateFrameStep() override;

    template <class V>
    void Reflect(V& v) {
        v("_active", _active);
        v("_handRectTransform", _handRectTransform);
        v("_go", _go);
    }
    std::unique_ptr<Platform::Component> Clone() const override {
        return std::make_unique<HandUIHelper>(*this);
    }

private:
    // The hand image's object: _go, looked up from the rect transform on first use and kept.
    Platform::Object& HandGo();

    bool _active = false;
    Platform::Ref<Platform::RectTransform> _handRectTransform;
    Platform::Ref<Platform::Object> _go;
};

}  // namespace Tarnwell::Template::Extras
