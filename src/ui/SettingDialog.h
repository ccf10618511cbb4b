#pragma once
#include <array>

#include "ui/SDialog.h"

// Sound, music and vibration switches (they act and persist at once), the language list,
// privacy policy, terms of use, tutorial replay and, in test mode only, the developer panel.
// No arguments.
class SettingDialog : public SDialog {
  public:
    static constexpr std::array<const char*, 7> LANGUAGES = {"en", "fr", "de", "es",
                                                             "pt", "ru", "it"};

    void OnInit() override;
    void OnEnter() override;
    void OnExit() override {}
    void InitTouchListener() override;

  private:
    void RefreshSwitches();
    void HideLanguageList();

    engine::GObject* _btnSound = nullptr;
    engine::GObject* _btnMusic = nullptr;
    engine::GObject* _btnShock = nullptr;
    engine::GObject* _btnLanguage = nullptr;
};
