#pragma once
#include "core/SPresenter.h"

class SlotPresenter : public SPresenter {
  public:
    void Init() override;
    std::string logTag() const override { return "SlotMachine"; }
};
