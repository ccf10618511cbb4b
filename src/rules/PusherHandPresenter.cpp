#include "rules/PusherHandPresenter.h"

void PusherHandPresenter::Init() {}
