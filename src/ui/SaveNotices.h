#pragma once
// Tells the player about saving trouble, once each, in a tip on the screen: a save that could
// not be opened and was set aside at start, and a store that stopped taking commits (a full
// disk). The automation state shows the same under "save".
#include <string>

void InstallSaveNotices(const std::string& setAsideStore);
