#pragma once
#include <string>

#include "ui/SDialog.h"

// Tells the player, at the start after a crash, where the crash report of that run is
// ("ui://common/CrashNotice"). The report path can be copied for a support mail.
//
// Arguments: std::string notice text, std::string report path.
class CrashNoticeDialog : public SDialog {
  public:
    // Opens the notice once, on the first frame after the game core started, when reports of
    // earlier runs were found.
    static void InstallStartCheck();

    void InitData(const DialogArgs& args) override;
    void OnInit() override;
    void OnEnter() override;
    void InitTouchListener() override;
    void OnExit() override {}

    const std::string& reportPath() const { return _path; }

  private:
    std::string _text;
    std::string _path;
};
