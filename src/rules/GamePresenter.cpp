#include "rules/GamePresenter.h"

void GamePresenter::Init() {}
