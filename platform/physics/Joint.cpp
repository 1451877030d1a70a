#include "platform/physics/Joint.h"

#include "platform/physics/PhysicsSystem.h"

namespace Platform {

void Joint::Created() {
    PhysicsSystem::Of(GetWorld()).Register(*this);
}

}  // namespace Platform
