#include "rules/WorldPresenter.h"

void WorldPresenter::Init() {}
