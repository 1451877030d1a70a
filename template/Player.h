#pragma once
// Everything saved for the player, as one record in "Player.json".
#include "template/GameData.h"
#include "template/Settings.h"

namespace Tarnwell::Template {

struct Player {
    GameData gameData;
    Settings settings;

    // Fresh progress and a copy of the settings asset's defaults. The copy goes through JSON so
    // the player's settings never share storage with the asset.
    Player();

    template <class V>
    void Reflect(V& v) {
        v("gameData", gameData);
        v("settings", settings);
    }
};

}  // namespace Tarnwell::Template
