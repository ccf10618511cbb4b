#include "rules/AdPresenter.h"

void AdPresenter::Init() {}
