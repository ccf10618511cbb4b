#pragma once
#include "core/SPresenter.h"

class WorldPresenter : public SPresenter {
  public:
    void Init() override;
};
