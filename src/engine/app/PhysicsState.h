#pragma once

namespace engine {

// "physics" in every automation `state`: the active scene's world after its last step (awake,
// frozen, contact calls) and totals since the scene started (steps, ms by stage), so a scripted
// run can compare physics settings on the real table. Installed once.
void InstallPhysicsState();

}  // namespace engine
