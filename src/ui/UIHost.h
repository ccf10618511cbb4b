#pragma once

// Connects the UI toolkit to the running game: tween and toolkit stepping in the Tweens phase,
// pointer, text and key input into the UI root (the UI takes a touch before the table does),
// the window's fonts, pictures and clipboard, button sounds, and drawing in the DrawUI phase.
namespace UIHost {

// Call once before the window is created (the font loader must be in place by then). Safe in
// headless runs: nothing is drawn and no GL is touched there.
void Install();
// Removes what Install added (tests).
void Uninstall();

}  // namespace UIHost
