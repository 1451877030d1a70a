#include "gameplay/EnemyManager.h"

#include "gameplay/LevelManager.h"
#include "platform/core/World.h"

namespace Punchrun {

void EnemyManager::Created() {}

void EnemyManager::FrameStep() {
    if (final) Final();
}

void EnemyManager::Hit() {
    hit = true;
}

void EnemyManager::Final() {
    if (once) {
        Platform::Object& label = GetWorld().Instantiate(*LevelManager::Instance->xObject);
        label.GetTransform().SetPosition(GetTransform().Position());
        obj = label;
        once = false;
    }
    Platform::Transform& t = obj->GetTransform();
    glm::vec3 p = t.Position();
    float s = 2.0f * Time().deltaTime;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    p.y = p.y + (LabelHeight - p.y) * s;
    t.SetPosition(p);
}

}  // namespace Punchrun
