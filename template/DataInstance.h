#pragma once
// Base of configuration asset types: DataInstance<T>::Instance() loads the asset of type T by
// resource name on first use.
//
// The resource name is T::FileName when T declares one that is not empty (the equivalent of a
// file-name annotation on the type), else T's unqualified type name:
//
//     struct SceneDataContainer : DataInstance<SceneDataContainer> {
//         static constexpr const char* FileName = "SceneData";
//         ...
//     };
//
// A missing resource gives nullptr without a message, and the next access looks again.
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/core/Ref.h"
#include "platform/io/Resources.h"

namespace Tarnwell::Template {

template <class T>
class DataInstance {
public:
    static std::shared_ptr<T> Instance() {
        if (auto live = _instance.lock()) return live;
        std::shared_ptr<T> loaded = Platform::Resources::Load<T>(ResourceName());
        _instance = loaded;
        return loaded;
    }

    static std::string ResourceName() {
        if constexpr (requires { T::FileName; }) {
            const char* fileName = T::FileName;
            if (fileName && *fileName) return fileName;
        }
        std::string name = Platform::DemangledTypeName(typeid(T));
        if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
        return name;
    }

protected:
    DataInstance() = default;

private:
    // Weak: the asset lives in the resource cache; once that lets go of it (a content reload),
    // the next access loads it again.
    static inline std::weak_ptr<T> _instance;
};

}  // namespace Tarnwell::Template
