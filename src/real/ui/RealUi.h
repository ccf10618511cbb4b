#pragma once
// The activity's screens: registers its dialog classes (opened by class name from the HUD and
// the tools), binds its list items and gives the activity rules the screen hooks they need
// (is a dialog open, show a lucky package, fly the ball prize's coins). Once, at start-up.
void RegisterRealUi();
