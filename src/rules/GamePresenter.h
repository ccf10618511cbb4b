#pragma once
#include "core/SPresenter.h"

class GamePresenter : public SPresenter {
  public:
    void Init() override;
};
