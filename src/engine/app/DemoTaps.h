#pragma once
#include <nlohmann/json.hpp>

namespace engine {

// Until the real table's driver takes over: a press on the demo table casts a ray from the
// main camera onto the "Ground" layer and drops a coin there. Installed once.
void InstallDemoTaps();

// Coins on the demo table by kind and what left it: {"onTable":{"GoldCoin":n,...},...}.
// Null when no demo table is loaded.
nlohmann::json DemoTableState();

}  // namespace engine
