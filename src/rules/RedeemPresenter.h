#pragma once
#include "core/SPresenter.h"

class RedeemPresenter : public SPresenter {
  public:
    void Init() override;
};
