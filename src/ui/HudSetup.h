#pragma once

// Start-up wiring of the HUD area: its dialog classes, the behaviours of the loading and main
// scenes' UI panels, the desktop ad screen, the share manager's platform callbacks, and its
// automation values. Called once from the UI host's set-up, before any scene loads.
namespace HudSetup {
void Install();
// The behaviours the scene files name and the dialog classes only (tests).
void RegisterComponents();
// Undoes what Install hooked into other layers (tests).
void Uninstall();
}  // namespace HudSetup
