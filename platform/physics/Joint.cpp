/*
 * Reports joints to PhysicsSystem, whose next Sync builds or drops their constraints.
 */
#include "platform/physics/Joint.h"

#include "platform/physics/PhysicsSystem.h"

namespace Platform {

void Joint::Created() {
    PhysicsSystem::Of(GetWorld()).Register(*this);
}

void Joint::Enabled() {
    PhysicsSystem::ActivityChanged(GetWorld());
}
// The next Sync removes the constraint; the bind pose stays.
void Joint::Disabled() {
    PhysicsSystem::ActivityChanged(GetWorld());
}

}  // namespace Platform
