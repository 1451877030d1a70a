#pragma once
// The player's settings: stored in the settings asset as the defaults, and copied into every
// save file, where they belong to the player from then on.
#include <cstdint>

namespace Tarnwell::Template {

struct Settings {
    int32_t reviewPromptLevel = 3;  // the review prompt is due from this level on
    int32_t targetFramerate = 60;   // frames per second asked of the engine

    template <class V>
    void Reflect(V& v) {
        v("reviewPromptLevel", reviewPromptLevel);
        v("targetFramerate", targetFramerate);
    }
    friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace Tarnwell::Template
