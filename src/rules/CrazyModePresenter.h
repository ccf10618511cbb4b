#pragma once
#include "core/SPresenter.h"

class CrazyModePresenter : public SPresenter {
  public:
    void Init() override;
    std::string logTag() const override { return "CrazyMode"; }
};
