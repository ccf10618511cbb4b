#pragma once

// The tutorial, rating, settings and rules dialogs and the developer panel join the dialog
// manager's named classes (the HUD, the table and the settings open them by name).
void RegisterMenuDialogs();
