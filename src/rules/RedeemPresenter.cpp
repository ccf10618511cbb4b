#include "rules/RedeemPresenter.h"

void RedeemPresenter::Init() {}
