#pragma once
// Base of scene components of which only one may exist: Singleton<T>::Instance() finds the live
// one, destroying (with a warning each) any extra ones it finds.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace Tarnwell::Template {

template <class T>
class Singleton : public Platform::Component {
public:
    // The live component of type T in the loaded scenes, or nullptr when there is none.
    static T* Instance() {
        if (T* live = _instance.TryGet()) return live;
        if (!Platform::World::HasCurrent()) return nullptr;
        Platform::World& world = Platform::World::Current();
        std::vector<T*> found = world.template FindAll<T>();
        if (found.empty()) return nullptr;
        for (size_t i = found.size() - 1; i >= 1; --i) {
            T* extra = found[i];
            Platform::Log::Warning(
                "There are multiple instances in the scene. Destroying " + extra->GetObject().Name(),
                &extra->GetObject());
            world.Destroy(*extra);
        }
        _instance.Reset(found.front());
        return found.front();
    }

protected:
    Singleton() = default;

private:
    static inline Platform::Ref<T> _instance;
};

}  // namespace Tarnwell::Template
