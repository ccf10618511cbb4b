#pragma once
// The table as saved: the live items (minus coins of a tower still being built) into the
// snapshot, the won towers not built yet, and the checks a saved table must pass to be rebuilt.
#include <functional>
#include <vector>

#include "rules/WorldPresenter.h"

class MainScene;
class SpawnManager;

namespace TableSnapshot {

// Refreshes the saved items and the tower queue from the live table.
void Save(MainScene& scene);

// Entries of a saved table that can be rebuilt: at most `maxItems`, known kinds, finite
// positions, rotations that are finite and not of zero length (an all-zero rotation is the
// identity: older saves had none). `dropped` counts the rest.
std::vector<EntityShowInfo> Sanitize(const std::vector<EntityShowInfo>& saved, size_t maxItems,
                                     size_t* dropped);

// Queues the saved won towers again; `onFinish` runs when each is built.
void RestoreTowers(SpawnManager& spawner, const std::function<void()>& onFinish);

}  // namespace TableSnapshot
