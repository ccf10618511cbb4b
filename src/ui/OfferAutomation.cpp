// Automation for the offer and reward dialogs: a tester's balance command and what the open
// offer shows ("offers" in state).
#include <algorithm>

#include "engine/automation/Automation.h"

#include "core/SPlayer.h"
#include "engine/gui/GComponent.h"
#include "rules/AdPresenter.h"
#include "rules/GamePresenter.h"
#include "rules/RewardPresenter.h"
#include "ui/MainSceneUI.h"
#include "ui/OfferDialogs.h"
#include "ui/OfferEffects.h"
#include "ui/RewardDialogs.h"
#include "ui/SDialogManager.h"

namespace OfferEffects {

namespace {
using engine::AutomationError;
using Json = nlohmann::json;

// Reads a required count from a command. The key must already be in cmd: indexing a const Json
// with a missing key is undefined, so callers test contains() first. 50 passes, while -1, 50.0 and
// "50" all throw. An unsigned value too large for int64_t turns negative in the conversion and is
// rejected by the same test.
int64_t NonNegative(const Json& cmd, const char* key) {
    const Json& v = cmd[key];
    if (!v.is_number_integer() || v.get<int64_t>() < 0)
        throw AutomationError(std::string("\"") + key + "\" must be a whole number >= 0");
    return v.get<int64_t>();
}

// Gives an empty string when the dialog is null, has no content pane or lacks the named
// controller, so the state can be read at any moment.
std::string Page(const SDialog* d, const char* controller) {
    const engine::Controller* c =
        d && d->contentPane() ? d->contentPane()->GetController(controller) : nullptr;
    return c ? c->selectedPage() : std::string();
}

// Builds a fresh snapshot on each call. A dialog's key is present only when the manager returns
// that dialog, so a reader should test for the key before reading its fields.
Json OffersState() {
    SDialogManager& dm = SDialogManager::instance();
    Json j = Json::object();
    // These three share the controller name "button_state"; SlotAgainDialog keeps its page in
    // "free_state" and so is handled on its own.
    for (const char* name : {"ShakeDialog", "WallDialog", "ObtainCoinDialog"})
        if (const SDialog* d = dm.GetDialogByName(name))
            j[name] = {{"page", Page(d, "button_state")}};
    if (const SDialog* d = dm.GetDialogByName("SlotAgainDialog"))
        j["SlotAgainDialog"] = {{"page", Page(d, "free_state")}};
    // The typed lookup gives access to the accessors below. While there is no slip layer, the
    // strip fields fall back to false, 0 and -1, so the set of keys stays the same.
    if (const auto* d = dm.GetDialog<CrazyRewardDialog>()) {
        j["CrazyRewardDialog"] = {
            {"page", Page(d, "free_state")},
            {"accepted", d->accepted()},
            {"resultShown", d->resultShown()},
            {"gold", d->rewardGoldCount()},
            {"cash", d->rewardCashCount()},
            {"spinning", d->slipLayer() && d->slipLayer()->spinning()},
            {"stripStep", d->slipLayer() ? d->slipLayer()->velocityStep() : 0},
            {"centredMultiple", d->slipLayer() ? d->slipLayer()->CentredMultipleIndex() : -1}};
    }
    if (const auto* d = dm.GetDialog<MysteryItemDialog>()) {
        j["MysteryItemDialog"] = {{"page", Page(d, "item_type")},
                                  {"chipId", d->chipId()},
                                  {"animalId", d->animalId()},
                                  {"isNew", d->isNew()},
                                  {"taken", d->hadRewardTheItem}};
    }
    // What the HUD's shake and wall buttons show of the cool-downs these offers start.
    if (MainSceneUI* hud = MainSceneUI::instance(); hud && hud->view()) {
        // The "hud" object is created by the first button that resolves to a component; if neither
        // does, the key is absent.
        for (const char* path : {"right.shakeBtn", "right.wallBtn"}) {
            engine::GObject* b = hud->view()->GetChildByPath(path);
            engine::GComponent* c = b ? b->asCom() : nullptr;
            if (!c) continue;
            engine::Controller* time = c->GetController("time");
            engine::GObject* text = c->GetChild("timeText");
            j["hud"][path] = {{"time", time ? time->selectedPage() : std::string()},
                              {"timeText", text ? text->text() : std::string()},
                              {"touchable", b->touchable()}};
        }
    }
    return j;
}
}  // namespace

// The handlers capture nothing and look up the player, dialogs and presenters on each call, so
// registering them doesn't need the rules to be running.
void InstallAutomation() {
    using engine::Automation;
    // {"cmd":"setBalances","gold":50000,"cash":20000,"coins":0}: any of the three; a tester's
    // shortcut to the states the offers are about.
    Automation::AddCommand(
        "setBalances",
        [](const Json& cmd) {
            if (!SPlayer::instance().isInitAllPresenter())
                throw AutomationError("the rules are not running yet");
            RewardPresenter& reward = SPlayer::reward();
            GamePresenter& game = SPlayer::game();
            if (cmd.contains("gold")) reward.gold(NonNegative(cmd, "gold"));
            if (cmd.contains("cash")) reward.cash(NonNegative(cmd, "cash"));
            if (cmd.contains("coins")) {
                const int64_t want = NonNegative(cmd, "coins");
                // Coins are reached by a difference, not set outright: with 30 held, asking for
                // 100 adds 70 and asking for 10 costs 20. The count is read once, before either
                // change, so at most one branch runs and an equal count does nothing.
                const int have = game.coinCount();
                if (want > have) game.AddCoinCount(static_cast<int>(want - have));
                if (want < have) game.CostCoinCount(have - static_cast<int>(want));
            }
            // Read back from the presenters instead of echoing the request, so balances the
            // command left out are answered too.
            return Json{
                {"gold", reward.gold()}, {"cash", reward.cash()}, {"coins", game.coinCount()}};
        },
        "gold, cash, coins (whole numbers, each optional): sets the balances; answers them");
    // {"cmd":"addAdCounts","point":"VIDEO_SHAKE","free":1,"plays":49,"buys":1}: raises today's
    // counts of a feature placement as its uses would, without the grants (the screens'
    // pages for any day); an open offer shows its new page at once.
    Automation::AddCommand(
        "addAdCounts",
        [](const Json& cmd) {
            if (!SPlayer::instance().isInitAllPresenter())
                throw AutomationError("the rules are not running yet");
            const std::string name = cmd.value("point", std::string());
            // Stays null unless a placement's name matches exactly, which is what the error below
            // tests.
            const AdPointId* p = nullptr;
            for (const AdPointId* c :
                 {&AdPointId::VIDEO_SHAKE, &AdPointId::VIDEO_WALL, &AdPointId::VIDEO_OBTAIN_COIN})
                if (c->name() == name) p = c;
            if (!p)
                throw AutomationError(
                    "addAdCounts: \"point\" must be VIDEO_SHAKE, VIDEO_WALL or VIDEO_OBTAIN_COIN");
            AdPresenter& ad = SPlayer::ad();
            for (const char* key : {"free", "plays", "buys"}) {
                if (!cmd.contains(key)) continue;
                // Capped before narrowing to 32 bits, so 5000000000 becomes 1000 instead of
                // wrapping. The counts are added to today's, so sending 49 plays twice adds 98.
                const auto n = static_cast<int32_t>(std::min<int64_t>(NonNegative(cmd, key), 1000));
                if (std::string(key) == "free") ad.AddAdUseFreeCount(*p, n);
                if (std::string(key) == "plays") ad.AddAdPlayCount(*p, n);
                if (std::string(key) == "buys") ad.AddAdBuyCount(*p, n);
            }
            // Open offers follow at once, as the next second's tick would have them.
            SDialogManager& dm = SDialogManager::instance();
            // All three are refreshed whichever point was raised; a null lookup is skipped.
            if (auto* d = dm.GetDialog<ShakeDialog>()) d->Refresh();
            if (auto* d = dm.GetDialog<WallDialog>()) d->Refresh();
            if (auto* d = dm.GetDialog<ObtainCoinDialog>()) d->Refresh(false);
            // Taken after the additions so that the answer includes them.
            const AdPresenter::ValidAdCountResult r = ad.GetValidAdCountResult(*p);
            return Json{{"freeCount", r.freeCount},
                        {"remainTotal", r.remainTotal},
                        {"validAdCount", r.validAdCount},
                        {"validBuyCount", r.validBuyCount}};
        },
        "point (placement name), free, plays, buys (counts to add today): raises the ad counters; "
        "answers the counts");
    // Passes the function itself, not its result, so the dialogs are looked up when the provider
    // is called.
    Automation::AddStateProvider("offers", OffersState);
}

}  // namespace OfferEffects
