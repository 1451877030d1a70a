#pragma once
#include <cstdint>
#include <string_view>

namespace Tarnwell::Template {

// Where the current level is in its life; announced through LevelData::StateChanged.
enum class LevelState : int32_t { None = 0, Loaded = 1, Started = 2, Ended = 3 };

// The enumerator's name, as the state warnings print it.
constexpr std::string_view ToString(LevelState state) {
    switch (state) {
        case LevelState::None:
            return "None";
        case LevelState::Loaded:
            return "Loaded";
        case LevelState::Started:
            return "Started";
        case LevelState::Ended:
            return "Ended";
    }
    return "Unknown";
}

}  // namespace Tarnwell::Template
