#pragma once
// A coin in the world that flies into the score counter by itself, count coins one after
// another from where it stood on screen, and then removes itself.
#include <cstdint>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace Punchrun {

class CoinToUI : public Platform::Component {
public:
    bool coinTOUI = false;
    Platform::Ref<Platform::Object> coin;
    bool once = true;
    bool instantiate = true;
    int32_t count = 0;
    glm::vec3 position{0.0f};
    Platform::Ref<Platform::Object> go;

    void FrameStep() override;

    template <class V>
    void Reflect(V& v) {
        v("coinTOUI", coinTOUI);
        v("coin", coin);
        v("count", count);
    }
};

}  // namespace Punchrun
