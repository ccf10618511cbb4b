/*
 * Connects the buttons of the settings page to the audio, vibration, statistics and dialog
 * singletons. OnEnter looks the buttons up and stores them, so it has to run before
 * InitTouchListener, which attaches handlers to them. The switch handlers change the setting and
 * then redraw all three switches from the stored state, so the page keeps no copy of its own.
 */
#include "ui/SettingDialog.h"

#include "core/SAudioManager.h"
#include "core/SVibrationManager.h"
#include "core/Util.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "ui/SDialogManager.h"

using namespace engine;

namespace {
// Gives null when the object is missing, is not a component or lacks the controller, so callers
// need one check only.
Controller* ControllerOf(GObject* obj, const char* name) {
    GComponent* com = obj ? obj->asCom() : nullptr;
    return com ? com->GetController(name) : nullptr;
}

void ShowSwitch(GObject* button, bool on) {
    if (Controller* c = ControllerOf(button, "switch")) c->SetSelectedPage(on ? "on" : "off");
}
}  // namespace

void SettingDialog::OnInit() {
    SetContentWith("setting", "设置页面", FixMode::Center);
}

void SettingDialog::OnEnter() {
    _btnSound = names()["m_btnSound"].asObject();
    _btnMusic = names()["m_btnMusic"].asObject();
    _btnShock = names()["m_btnShock"].asObject();
    _btnLanguage = names()["m_btnLanguage"].asObject();
    if (GComponent* lang = _btnLanguage ? _btnLanguage->asCom() : nullptr) {
        for (const char* code : LANGUAGES) {
            GObject* b = lang->GetChild(std::string("l_") + code);
            if (!b) continue;
            // A copy of the code is captured by the handler, which runs long after this loop.
            std::string c = code;
            // The language buttons sit inside the list button: keep their tap from toggling it.
            b->onClick.Add([this, c](EventContext& ctx) {
                ctx.StopPropagation();
                GameStatisticsHelper::instance().ClickLanguage(c);
                HideLanguageList();
            });
        }
    }
    if (Controller* c = ControllerOf(_btnLanguage, "language")) c->SetSelectedPage("en");
    RefreshSwitches();
    names()["testBtn"].visible(Util::IsTestMode);
}

void SettingDialog::RefreshSwitches() {
    ShowSwitch(_btnSound, SAudioManager::isSoundOpen());
    ShowSwitch(_btnMusic, SAudioManager::isMusicOpen());
    ShowSwitch(_btnShock, SVibrationManager::isVibrationOpen());
}

void SettingDialog::HideLanguageList() {
    if (Controller* c = ControllerOf(_btnLanguage, "showList")) c->SetSelectedPage("hide");
}

void SettingDialog::InitTouchListener() {
    // The handlers capture this by reference; it refers to the singleton itself, not to a local
    // object, so it stays valid after the method returns.
    auto& stats = GameStatisticsHelper::instance();
    AddButtonClick(_btnSound, [this, &stats] {
        stats.ClickSettingButton(1);
        // The same name reads without an argument and writes with one, so this flips the current
        // state.
        SAudioManager::isSoundOpen(!SAudioManager::isSoundOpen());
        HideLanguageList();
        RefreshSwitches();
    });
    AddButtonClick(_btnMusic, [this, &stats] {
        stats.ClickSettingButton(1);
        SAudioManager::isMusicOpen(!SAudioManager::isMusicOpen());
        HideLanguageList();
        RefreshSwitches();
    });
    AddButtonClick(_btnShock, [this, &stats] {
        stats.ClickSettingButton(2);
        SVibrationManager::isVibrationOpen(!SVibrationManager::isVibrationOpen());
        HideLanguageList();
        RefreshSwitches();
    });
    AddButtonClick(_btnLanguage, [this, &stats] {
        Controller* c = ControllerOf(_btnLanguage, "showList");
        if (!c) return;
        c->SetSelectedPage(c->selectedPage() == "show" ? "hide" : "show");
        // Tested after the page was switched, so opening the list is counted and closing it is
        // not.
        if (c->selectedPage() == "show") stats.ClickSettingButton(3);
    });
    AddButtonClick("m_btnPrivacy", [this, &stats] {
        stats.ClickSettingButton(4);
        GameTagHelper::instance().Jump2PrivacyCenter();
        HideLanguageList();
    });
    AddButtonClick("m_btnTerms", [this, &stats] {
        stats.ClickSettingButton(5);
        GameTagHelper::instance().Jump2TermsUseCenter();
        HideLanguageList();
    });
    AddButtonClick("m_btnHowPlay", [this, &stats] {
        // This dialog closes before the guide opens, and nothing after the call touches its
        // members.
        Close();
        stats.ClickMainSceneButton(2);
        SDialogManager::instance().OpenDialogByName("GuideDialog", {std::any(true)});
    });
    // Outside test mode the button gets no handler, besides being hidden in OnEnter.
    if (Util::IsTestMode) {
        AddButtonClick("testBtn", [this] {
            Close();
            SDialogManager::instance().OpenDialogByName("TestModeDialog");
        });
    }
}
