#include "rules/RewardPresenter.h"

void RewardPresenter::Init() {}
