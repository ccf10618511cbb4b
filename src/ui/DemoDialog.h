#pragma once
#include "ui/SDialog.h"

// A plain message box ("ui://common/DemoDialog"): a title, a message and an OK button. Used by
// tools and tests to see the dialog framework at work.
class DemoDialog : public SDialog {
  public:
    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}
    int okClicks = 0;

  private:
    std::string _message;
};
