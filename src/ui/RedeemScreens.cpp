/*
 * Connects the redeem and collection screens to the rest of the program. Register makes the dialog
 * classes known to the dialog manager and sets the presenter's callback, so the rules can open a
 * screen without knowing its class; BindItemClasses ties the list cards to their package items.
 * The automation part looks the dialogs up afresh on each query and keeps no pointer to them
 * between calls.
 */
#include "ui/RedeemScreens.h"

#include <nlohmann/json.hpp>

#include "core/SPlayer.h"
#include "engine/automation/Automation.h"
#include "engine/gui/UIPackage.h"
#include "rules/RedeemPresenter.h"
#include "ui/CollectInfoDialog.h"
#include "ui/PaymentAddress.h"
#include "ui/RedeemDialogs.h"
#include "ui/SDialogManager.h"

using engine::Automation;
using engine::AutomationError;
using Json = nlohmann::json;

namespace {

// What the open redeem screens show. Never the payment address: state answers end up in test
// logs. The address entry reports only its length and whether it passes.
Json ScreensState() {
    // Each section is added only while its dialog is found, so a missing key means no such screen,
    // while an empty array means an open list without cards.
    SDialogManager& dm = SDialogManager::instance();
    Json j = Json::object();
    if (auto* d = dm.GetDialog<RedeemDialog>(); d && d->redeemList()) {
        Json cards = Json::array();
        for (const auto& c : d->redeemList()->children()) {
            if (auto* item = dynamic_cast<RedeemItem*>(c.get()))
                cards.push_back({{"redeemId", item->redeemId()},
                                 {"progress", item->showEntry().showCurCollectProgress},
                                 {"dot", item->dotShown()}});
        }
        j["cards"] = cards;
    }
    if (auto* d = dm.GetDialog<RedeemPaypalDialog>(); d && d->input()) {
        const std::string& text = d->input()->text();
        // Validity is worked out again from the text, while submitEnabled reads the real button,
        // so a test can see whether the two agree.
        j["mailInput"] = {{"length", PaymentAddress::CharCount(text)},
                          {"valid", PaymentAddress::IsValid(text)},
                          {"submitEnabled", d->submitButton() && d->submitButton()->touchable()}};
    }
    if (auto* d = dm.GetDialog<RedeemRecordDialog>(); d && d->redeemList()) {
        Json records = Json::array();
        for (const auto& c : d->redeemList()->children()) {
            if (auto* item = dynamic_cast<RedeemRecordItem*>(c.get()))
                records.push_back({{"redeemId", item->entity().redeemId},
                                   {"reward", item->entity().showRewardVal},
                                   {"time", item->entity().showTime}});
        }
        j["history"] = records;
    }
    if (auto* d = dm.GetDialog<CollectInfoDialog>()) {
        j["collection"] = {
            {"tab", d->selectedTab()}, {"held", d->heldCount()}, {"target", d->targetCount()}};
    }
    return j;
}

void InstallAutomation() {
    Automation::AddStateProvider("redeemScreens", ScreensState);
    // The way the HUD's balance labels open the redeem screen.
    Automation::AddCommand(
        "showRedeemPage",
        [](const Json&) {
            // This check comes before the first use of the redeem presenter; a command sent too
            // early gets an error as its answer.
            if (!SPlayer::instance().isInitAllPresenter())
                throw AutomationError("the rules are not running yet");
            // The presenter may decline to open the page, so the answer is read back from the
            // dialog manager. It is also true when the screen was already open.
            SPlayer::redeem().ShowRedeemPage();
            return Json{
                {"opened", SDialogManager::instance().GetDialog<RedeemDialog>() != nullptr}};
        },
        "no fields; opens the redeem screen as the HUD's balance labels do (only while real "
        "money shows); answers opened");
}

}  // namespace

namespace RedeemScreens {

void Register() {
    SDialogManager& dm = SDialogManager::instance();
    dm.RegisterClass<RedeemDialog>();
    dm.RegisterClass<RedeemPaypalDialog>();
    dm.RegisterClass<CashoutSuccessDialog>();
    dm.RegisterClass<RedeemRecordDialog>();
    dm.RegisterClass<RedeemInstructionsDialog>();
    dm.RegisterClass<CollectInfoDialog>();
    SPlayer::redeem().openRedeemPage = [] {
        SDialogManager::instance().OpenDialog<RedeemDialog>();
    };
    InstallAutomation();
}

void BindItemClasses() {
    // ScreensState finds its cards by dynamic_cast to these classes, so a card that is not created
    // as its bound class would be missing from the state.
    engine::UIPackage::BindClassPackage<RedeemItem>(RedeemItem::UI_URL);
    engine::UIPackage::BindClassPackage<RedeemRecordItem>(RedeemRecordItem::UI_URL);
    engine::UIPackage::BindClassPackage<CollectShowItem>(CollectShowItem::UI_URL);
}

}  // namespace RedeemScreens
