#pragma once
// Start-up of the pusher table: its behaviours become known to the scene loader and the
// automation "state" answer gains the table.
#include <nlohmann/json.hpp>

// Registers every table behaviour with the scene loader and the table's automation commands;
// safe to call again.
void RegisterTableComponents();
void InstallTableAutomation();
// The table's readable state (items by kind and value with positions, plate, walls, towers,
// payouts); null when no table scene runs.
nlohmann::json TableState();
