#pragma once
#include "core/SPresenter.h"

class MysteryItemPresenter : public SPresenter {
  public:
    void Init() override;
    std::string logTag() const override { return "MysteryItemPresenter"; }
};
