#include "rules/SlotPresenter.h"

void SlotPresenter::Init() {}
