#include "gameplay/WinSummary.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/LevelManager.h"

namespace Punchrun {

void WinSummary::FrameStep() {
    LevelManager* level = LevelManager::Instance.TryGet();
    // The bonus is scheduled in the first frame of the win: from then on score + coins still due
    // is the level's final count, whichever coin is in the air.
    if (!level || level->levelState != LevelManager::LevelState::Finished || level->once1) return;
    const int32_t due = level->coinTOUI ? std::max(level->count, 0) : 0;
    // Appended rather than `"+" + std::to_string(...)`: GCC 12 at -O3 warns falsely (-Wrestrict)
    // about the literal-plus-temporary form.
    std::string totalText = "+";
    totalText += std::to_string(level->score + due);
    std::string multiplierText = "\u00d7 ";
    multiplierText += std::to_string(level->multiply);
    if (total) total->text = totalText;
    if (multiplier) multiplier->text = multiplierText;
    // Both grow in quickly, then stay.
    _shown += Time().unscaledDeltaTime;
    const float t = popSeconds > 0.0f ? std::clamp(_shown / popSeconds, 0.0f, 1.0f) : 1.0f;
    const float scale = t >= 1.0f ? 1.0f : t * (1.0f + 0.35f * std::sin(t * 3.14159265f));
    for (Platform::Text* label : {total.TryGet(), multiplier.TryGet()})
        if (label) label->GetTransform().SetLocalScale(glm::vec3(scale));
}

}  // namespace Punchrun
