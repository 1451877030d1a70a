#pragma once
// The level report's top-down map of one level: the road and the fist's path along it, every
// object by kind (out-of-reach ones crossed out), the finish line, the last-stretch mark and the
// stretch of track a full final hold reaches past it, under a header with the level's numbers and
// a legend. Sideways distances are drawn larger than distances along the track, so a row of
// enemies two units apart stays readable on a track of hundreds.
#include <string>

#include "game/LevelLayout.h"
#include "game/MapCanvas.h"

namespace Platform {
class Font;
}

namespace Punchrun {

MapCanvas DrawLevelMap(const LevelLayout& layout, const std::string& sceneName, const Platform::Font& font);

}  // namespace Punchrun
