#pragma once
#include "core/SPresenter.h"

class RewardPresenter : public SPresenter {
  public:
    void Init() override;
    std::string logTag() const override { return "Reward"; }
};
