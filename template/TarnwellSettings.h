#pragma once
// The template's settings asset, loaded from the resource "TarnwellSettings".
#include "template/DataInstance.h"
#include "template/LevelLoadMethod.h"
#include "template/Settings.h"

namespace Tarnwell::Template {

struct TarnwellSettings : DataInstance<TarnwellSettings> {
    Template::LevelLoadMethod LevelLoadMethod = Template::LevelLoadMethod::Default;
    // What a player without a save file starts with; every new Player takes a deep copy.
    Settings DefaultSettings;

    template <class V>
    void Reflect(V& v) {
        v("LevelLoadMethod", LevelLoadMethod);
        v("DefaultSettings", DefaultSettings);
    }
};

}  // namespace Tarnwell::Template
