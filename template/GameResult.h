#pragma once
#include <cstdint>

namespace Tarnwell::Template {

// How a level ended.
enum class GameResult : int32_t { None = 0, Lose = 1, Win = 2 };

}  // namespace Tarnwell::Template
