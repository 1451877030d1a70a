#include "template/Player.h"

#include "platform/core/Log.h"
#include "platform/io/Json.h"
#include "template/TarnwellSettings.h"

namespace Tarnwell::Template {

Player::Player() {
    std::shared_ptr<TarnwellSettings> asset = TarnwellSettings::Instance();
    if (!asset) {
        // Without the asset there is nothing to copy; the built-in defaults keep the game going.
        Platform::Log::Error("Player: the settings asset \"" + TarnwellSettings::ResourceName() + "\" (" +
                             Platform::Resources::PathOf(TarnwellSettings::ResourceName()) +
                             ") was not found; a new player starts with the built-in settings");
        return;
    }
    Settings copy;
    Platform::Json::ReadText(Platform::Json::ToText(asset->DefaultSettings, false), copy);
    settings = copy;
}

}  // namespace Tarnwell::Template
