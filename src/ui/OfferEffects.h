#pragma once
// What the offer and reward dialogs need of the HUD under them, and the effects they leave
// behind in the UI top layer after they closed. Every target is in top-layer coordinates;
// with no HUD up (tests, tools) a target falls back to where that counter sits on the screen.
#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/gui/GObject.h"

namespace OfferEffects {

// The coin supply's counter (the coin offer's shower lands there).
glm::vec2 CoinTarget();
// The collection button (animals, chips, gift cards).
glm::vec2 CollectTarget();
// The bundle counter's icon.
glm::vec2 BundleTarget();
// After a bundle landed: the counter shows the new count and "+1" floats over it.
void OnBundleArrived(glm::vec2 at);

// One spinning coin of the coin shower: from `start` it bursts out, then curves to `target`
// and fades (d: the coin's own delay, 0.1 s and up).
void FlyShowerCoin(glm::vec2 start, glm::vec2 target, float d);

// Registers every offer and reward dialog class with the dialog manager and their automation
// (the "setBalances" command, "offers" in state). Once, at start-up.
void RegisterDialogs();
void InstallAutomation();

}  // namespace OfferEffects
