#include "rules/MysteryItemPresenter.h"

void MysteryItemPresenter::Init() {}
