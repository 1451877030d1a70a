#pragma once
#include <cstdint>

namespace Tarnwell::Template {

// How level scenes are loaded: by scene name, or by content key.
enum class LevelLoadMethod : int32_t { Default = 0, Addressables = 1 };

}  // namespace Tarnwell::Template
