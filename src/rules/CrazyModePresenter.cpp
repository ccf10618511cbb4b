#include "rules/CrazyModePresenter.h"

void CrazyModePresenter::Init() {}
