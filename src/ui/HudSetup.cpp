/*
 * Registers the HUD's scene behaviours and dialog classes, starts the services that need hooks,
 * and publishes a JSON snapshot of the HUD for automation. Install does the registration first and
 * then the hooks, with HudState as the provider of the "hud" values. HudState reads the live
 * singletons afresh on each call and keeps nothing between calls.
 */
#include "ui/HudSetup.h"

#include "engine/automation/Automation.h"
#include "engine/scene/Registry.h"
#include "sdk/FissionMgr.h"
#include "ui/AdScreenDialog.h"
#include "ui/CoinCountShowUI.h"
#include "ui/CrashNoticeDialog.h"
#include "ui/CrazyModeBar.h"
#include "ui/LoadingSceneUI.h"
#include "ui/MainSceneUI.h"
#include "ui/RewardRefreshAnimation.h"
#include "ui/SDialogManager.h"

namespace HudSetup {

namespace {
// Each block is guarded by its own singleton, so keys are absent, not zero, while their screen is
// not up. With none of the three screens alive the result stays JSON null, because the object only
// comes into being with the first key written.
nlohmann::json HudState() {
    nlohmann::json j;
    if (MainSceneUI* hud = MainSceneUI::instance(); hud && hud->view()) {
        j["gold"] = hud->goldString();
        j["cash"] = hud->cashString();
        if (RewardRefreshAnimation* a = hud->rewardAnimation()) {
            j["goldRolling"] = a->goldAnimation().running;
            j["cashRolling"] = a->cashAnimation().running;
            j["flyGold"] = a->flyGoldCount();
            j["flyCash"] = a->flyCashCount();
        }
        // The bar object can exist without a widget when the layout has none, hence the second
        // test.
        if (CrazyModeBar* bar = hud->crazyModeBar(); bar && bar->bar()) {
            j["energyBar"] = {{"value", bar->bar()->value()},
                              {"max", bar->bar()->max()},
                              {"visible", bar->bar()->visible()},
                              {"countingDown", bar->running()}};
        }
        j["isCrazyMode"] = hud->isCrazyModeShown();
        j["mysteryDialogs"] = hud->mysteryItemDialogCount();
        // Starts as an explicit object, so a layout with none of these buttons yields {} and not
        // null.
        nlohmann::json buttons = nlohmann::json::object();
        for (const char* path :
             {"right.shakeBtn", "right.wallBtn", "right.collectBtn", "right.realBtn",
              "right.fissionBtn", "settingBtn", "helpBtn", "coinBtn", "redeemBtn", "testBtn"}) {
            // The dotted path is used whole as a flat key, "right.wallBtn", not as nested objects.
            // A button missing from the layout gets no key, which differs from false for a hidden
            // one.
            if (engine::GObject* b = hud->view()->GetChildByPath(path))
                buttons[path] = b->visible();
        }
        j["buttons"] = buttons;
        if (engine::GObject* b = hud->fissionIcon()) j["fissionTitle"] = b->text();
    }
    if (LoadingSceneUI* l = LoadingSceneUI::instance()) {
        j["loading"] = {
            {"enterGameCount", l->enterGameCount()},     {"timeNeedForLoad", l->timeNeedForLoad()},
            {"timeRunFromStart", l->timeRunFromStart()}, {"agreeTicked", l->agreeTicked()},
            {"hasSwitchScene", l->hasSwitchScene()},     {"loadFinished", l->isLoadSceneFinish()},
            {"switched", l->switchSceneFinish()},        {"openAdPreloaded", l->openAdPreloaded()},
            {"loadFailures", l->loadFailures()},         {"progress", l->progressValue()}};
    }
    if (CoinCountShowUI* coins = CoinCountShowUI::instance(); coins && coins->view()) {
        j["coinCount"] = coins->coinCountText();
        // An empty string means the countdown is hidden, so a reader need not look for a second
        // flag.
        j["nextTime"] = coins->nextTimeVisible() ? coins->nextTimeText() : "";
    }
    return j;
}
}  // namespace

void RegisterComponents() {
    engine::ComponentRegistry::Register<MainSceneUI>("MainSceneUI");
    engine::ComponentRegistry::Register<CoinCountShowUI>("CoinCountShowUI");
    engine::ComponentRegistry::Register<LoadingSceneUI>("LoadingSceneUI");
    SDialogManager::instance().RegisterClass<AdScreenDialog>();
    SDialogManager::instance().RegisterClass<LoadingPrivacyDialog>();
    SDialogManager::instance().RegisterClass<CrashNoticeDialog>();
}

void Install() {
    RegisterComponents();
    CrashNoticeDialog::InstallStartCheck();
    AdScreenDialog::Install();
    FissionMgr::instance();  // takes the platform's share reports from now on
    engine::Automation::AddStateProvider("hud", HudState);
}

// Reverses the ad screen's hook only; registered classes, the share manager and the state provider
// stay in place.
void Uninstall() {
    AdScreenDialog::Uninstall();
}

}  // namespace HudSetup
