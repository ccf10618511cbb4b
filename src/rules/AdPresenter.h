#pragma once
#include "core/SPresenter.h"

class AdPresenter : public SPresenter {
  public:
    void Init() override;
};
