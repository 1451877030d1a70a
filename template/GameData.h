#pragma once
// The saved progress.
#include <cstdint>
#include <memory>
#include <vector>

#include "template/scenes/SceneData.h"

namespace Tarnwell::Template {

struct GameData {
    int32_t level = 1;  // the level to play next, counted from 1
    bool reviewPromptRequested = false;
    // Tutorial scenes already won, in the order won; the scene catalogue leaves them out.
    std::vector<std::shared_ptr<SceneData>> playedTutorialScenes;

    template <class V>
    void Reflect(V& v) {
        v("level", level);
        v("reviewPromptRequested", reviewPromptRequested);
        v("playedTutorialScenes", playedTutorialScenes);
    }
};

}  // namespace Tarnwell::Template
