#pragma once
#include "core/SPresenter.h"

class PusherHandPresenter : public SPresenter {
  public:
    void Init() override;
};
