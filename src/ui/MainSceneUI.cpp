/*
 * Builds the table's HUD panel and keeps it in step with the game. Start creates the view and
 * BindView looks up its widgets, adds the click handlers and subscribes to the presenters; from
 * then on events call small Refresh methods that read the current values again instead of carrying
 * them along. Dialogs that must not interrupt play go through the dialog manager's wait list,
 * whose actions capture a marker to learn whether the HUD still exists. Subscriptions are made
 * with this object as owner, and OnDestroy removes them by that owner. Update drives the timer,
 * the rolling numbers and the energy bar, and looks again at which buttons may show.
 */
#include "ui/MainSceneUI.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/SAudioManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/gfx/ViewCamera.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/input/Screen.h"
#include "engine/platform/Log.h"
#include "engine/platform/Time.h"
#include "engine/scene/Components.h"
#include "engine/scene/Transform.h"
#include "real/RealMgr.h"
#include "rules/CrazyModePresenter.h"
#include "rules/GamePresenter.h"
#include "rules/MysteryItemPresenter.h"
#include "rules/PusherHandPresenter.h"
#include "rules/RedeemPresenter.h"
#include "rules/RewardPresenter.h"
#include "rules/SlotPresenter.h"
#include "sdk/FissionMgr.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "ui/CoinCountShowUI.h"
#include "ui/CrazyModeBar.h"
#include "ui/RewardDialogs.h"
#include "ui/RewardRefreshAnimation.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"
#include "ui/SUIExtend.h"
#include "ui/tw.h"

using namespace engine;

namespace {
MainSceneUI* s_instance = nullptr;
// Under every dialog, whatever was opened first.
constexpr int kViewSortingOrder = -100;

// An empty name stands for a button that needs no dialog class and counts as registered.
bool IsRegistered(const std::string& className) {
    return className.empty() || SDialogManager::instance().isRegistered(className);
}

void SetPage(GObject* obj, const std::string& controller, const std::string& page) {
    if (obj && obj->asCom()) SUIExtend::ApplyControllerPage(obj->asCom(), controller, page);
}
}  // namespace

void MainSceneUI::Describe(TypeBuilder<MainSceneUI>& t) {
    t.Field("_coinIcon", &MainSceneUI::_coinIcon)
        .Field("_packageName", &MainSceneUI::_packageName)
        .Field("_itemName", &MainSceneUI::_itemName);
}

MainSceneUI::MainSceneUI() = default;

MainSceneUI::~MainSceneUI() {
    // Both pointers are cleared here as well as in OnDestroy; the comparison leaves a newer HUD's
    // claim alone.
    if (s_instance == this) s_instance = nullptr;
    TableHud::ClearCurrent(this);
}

MainSceneUI* MainSceneUI::instance() {
    return s_instance;
}

void MainSceneUI::Awake() {
    s_instance = this;
    _camera = Camera::main();
}

// Formats with at most two decimals and no trailing zeros: 1.50 becomes "1.5" and 2.00 becomes
// "2". Zeros before the point survive because the loop stops at the point, so 100.00 gives "100".
// A tiny negative such as -0.001 rounds to "-0.00" and is turned into "0".
std::string MainSceneUI::FloatText(double v) {
    std::string s = fmt::format("{:.2f}", v);
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string MainSceneUI::NextCoinText(int seconds) {
    std::string minStr, secStr;
    Util::FormatSeconds(seconds, minStr, secStr);
    if (minStr == "00") return "Next in:" + secStr + "s";
    return "Next in:" + minStr + "m" + secStr + "s";
}

// A dialog class may not be part of the game, so a failed open is only logged.
void MainSceneUI::OpenByName(const std::string& dialog) {
    if (!SDialogManager::instance().OpenDialogByName(dialog))
        spdlog::warn("HUD: no dialog class {} to open", dialog);
}

void MainSceneUI::Start() {
    UIPackage::AddPackage(_packageName);
    _view = std::dynamic_pointer_cast<GComponent>(UIPackage::CreateObject(_packageName, _itemName));
    if (!_view) {
        spdlog::error("HUD: cannot create {}; the table runs without it",
                      UIPackage::URL(_packageName, _itemName));
        // Leaving before _wired is set keeps Update idle, and the Refresh methods check for the
        // missing view themselves.
        return;
    }
    GRoot& root = GRoot::inst();
    _view->SetName("MainSceneUI");
    _view->SetOpaque(false);  // taps on the empty area belong to the table
    _view->SetSortingOrder(kViewSortingOrder);
    root.AddChild(_view);
    _view->MakeFullScreen();
    _view->AddRelation(&root, RelationType::Size);
    // The table gets this HUD before BindView runs, so events raised during the binding already
    // find it.
    TableHud::SetCurrent(this);
    _wired = true;
    BindView();
}

// Runs once, after the view exists. The order counts: the buttons and the share icon must be found
// before the money state is applied to them, and the Refresh calls at the end come after the
// subscriptions, because listeners report changes only and would leave the starting values
// unshown.
void MainSceneUI::BindView() {
    GComponent* v = _view.get();
    // 1. Energy bar.
    GObject* bar = v->GetChild("crazyModeBar");
    GObject* loader = v->GetChild("crazyModeLoader");
    // Built even when the layout lacks either widget; the bar object then gets null for it.
    _crazyModeBar = std::make_unique<CrazyModeBar>(bar ? bar->asProgress() : nullptr,
                                                   loader ? loader->asLoader() : nullptr);
    // 2. Labels and their icons.
    if (GObject* o = v->GetChild("goldLabel")) _goldLabel = o->asLabel();
    if (GObject* o = v->GetChild("cashLabel")) _cashLabel = o->asLabel();
    if (GObject* o = v->GetChild("bundleLabel")) _bundleLabel = o->asLabel();
    if (_goldLabel) _goldLabelIcon = _goldLabel->GetChild("m_icon");
    if (_cashLabel) _cashLabelIcon = _cashLabel->GetChild("m_icon");
    _collectButton = v->GetChildByPath("right.collectBtn");
    // 3. Balance labels lead to the redeem screen while real money shows.
    auto balanceClick = [](int button) {
        return [button] {
            GameStatisticsHelper::instance().ClickMainSceneButton(button);
            if (SPlayer::game().isShowRealMoney()) SPlayer::redeem().ShowRedeemPage();
        };
    };
    if (_goldLabel) _goldLabel->onClick.Add(balanceClick(3));
    if (_cashLabel) _cashLabel->onClick.Add(balanceClick(4));
    if (_bundleLabel) _bundleLabel->onClick.Add(balanceClick(9));
    // 4, 5. Buttons.
    InitButtons();
    InitRealButton();
    InitFissionButton();
    // 6. Game events.
    CrazyModePresenter::Listener& crazy = SPlayer::crazyMode().listener;
    crazy.OnEnterCrazyMode(this, [this] { SetCrazyModeAnim(true); });
    crazy.OnExitCrazyMode(this, [this] { OnExitCrazyMode(); });
    SPlayer::reward().listener.OnCashUpdate(this, [this] {
        // Crazy mode is left out here because OnExitCrazyMode makes the same check once at its
        // end.
        if (!SPlayer::crazyMode().isInCrazyMode && SPlayer::game().allShowEvaluateCash())
            QueueRatingCheck();
    });
    SPlayer::slot().listener.OnStartSpin(this, [] {
        GameStatisticsHelper::instance().StartSlotSpin(SPlayer::slot().slotToday(),
                                                       SPlayer::slot().bonusResult().way);
    });
    SPlayer::slot().listener.OnSpinFinish(this, [this] { OnSpinFinish(); });
    SPlayer::pusherHand().listener.OnWallRaiseUpTimeChanged(this, [this] { RefreshWallButton(); });
    SPlayer::pusherHand().listener.OnShakeWorldTimeChanged(this, [this] { RefreshShakeButton(); });
    SPlayer::slot().listener.OnUpdateEntityEnterSlotCount(this, [this] { RefreshSlotCount(); });
    SPlayer::slot().listener.OnWaitSlotCoinChange(this, [this] { RefreshWaitCoins(); });
    // Waiting coins come from two presenters, so both events lead to the same refresh.
    crazy.OnWaitSpawnCoinUpdate(this, [this] { RefreshWaitCoins(); });
    // 7. Rolling numbers and fly effects.
    _rewardRefreshAnimation = std::make_unique<RewardRefreshAnimation>(this);
    // 8. Mystery items collected from the table.
    SPlayer::mysteryItem().listener.OnAddRewardEntry(this, [this] { OnAddMysteryRewardEntry(); });
    // 9. The tutorial, once.
    if (SPlayer::game().guideState() == 0 && SPlayer::game().isShowRealMoney() &&
        IsRegistered(GUIDE_DIALOG))
        OpenByName(GUIDE_DIALOG);
    // 10, 11. Money state.
    UpdateBundleDollarUi();
    UpdateBundleDollarText();
    UpdateMoneyStateUI();
    SPlayer::listener().OnMoneySwitchChange(this, [this] {
        UpdateMoneyStateUI();
        UpdateBundleDollarUi();
    });
    // 12. A free screen may take a pending share offer.
    SDialogManager::instance().listener().OnDialogOpenOrClose(this, [this] {
        if (!SDialogManager::instance().hasAnyDialog() && _fissionButton)
            FissionMgr::instance().CheckShare();
    });
    RefreshWallButton();
    RefreshShakeButton();
    RefreshSlotCount();
    RefreshWaitCoins();
    // The game may already be in crazy mode when the HUD appears, in which case the enter event
    // has passed.
    if (SPlayer::crazyMode().isInCrazyMode) SetCrazyModeAnim(true);
}

// Wires one button and records it for RefreshButtons, together with the dialog class on which its
// visibility depends. A path missing from the layout gives null and no record, so every recorded
// obj was present at wiring time. The pointers belong to the view and must not be used after it is
// disposed.
GObject* MainSceneUI::AddButton(const std::string& path, const std::string& dialog,
                                std::function<void()> onClick) {
    GObject* obj = _view->GetChildByPath(path);
    if (!obj) return nullptr;
    obj->onClick.Add(std::move(onClick));
    _buttons.push_back({path, dialog, obj});
    return obj;
}

void MainSceneUI::InitButtons() {
    AddButton("right.wallBtn", WALL_DIALOG, [] {
        GameStatisticsHelper::instance().ClickMainSceneButton(7);
        OpenByName(WALL_DIALOG);
    });
    AddButton("right.shakeBtn", SHAKE_DIALOG, [] {
        GameStatisticsHelper::instance().ClickMainSceneButton(6);
        OpenByName(SHAKE_DIALOG);
    });
    AddButton("settingBtn", SETTING_DIALOG, [] {
        GameStatisticsHelper::instance().ClickMainSceneButton(1);
        OpenByName(SETTING_DIALOG);
    });
    AddButton("helpBtn", HELP_DIALOG, [] { OpenByName(HELP_DIALOG); });
    AddButton("right.collectBtn", COLLECT_DIALOG, [] {
        GameStatisticsHelper::instance().ClickMainSceneButton(5);
        OpenByName(COLLECT_DIALOG);
    });
    AddButton("coinBtn", COIN_DIALOG, [] { OpenByName(COIN_DIALOG); });
    // Goes through the redeem presenter instead of opening the class by name; REDEEM_DIALOG serves
    // only for the visibility test.
    AddButton("redeemBtn", REDEEM_DIALOG, [] { SPlayer::redeem().ShowRedeemPage(); });
    AddButton("testBtn", TEST_DIALOG, [] { OpenByName(TEST_DIALOG); });
    RefreshButtons();
}

// Visibility is worked out from scratch each time: the dialog class must be registered, collect,
// help and redeem also need real money, and the test button needs test mode. As it is run
// repeatedly, a visibility set elsewhere on these buttons does not last.
void MainSceneUI::RefreshButtons() {
    if (!_view) return;
    const bool money = SPlayer::game().isShowRealMoney();
    for (HudButton& b : _buttons) {
        bool show = IsRegistered(b.dialog);
        if (b.path == "right.collectBtn" || b.path == "helpBtn" || b.path == "redeemBtn")
            show = show && money;
        if (b.path == "testBtn") show = show && Util::IsTestMode;
        b.obj->SetVisible(show);
    }
}

// While the wall is up the button shows the remaining seconds and takes no touch, so the raise
// cannot be asked for again. The time text is written in both states; the controller page decides
// whether it is seen.
void MainSceneUI::RefreshWallButton() {
    GObject* btn = _view ? _view->GetChildByPath("right.wallBtn") : nullptr;
    if (!btn || !btn->asCom()) return;
    PusherHandPresenter& hand = SPlayer::pusherHand();
    const bool up = hand.IsWallRaiseUp();
    SetPage(btn, "time", up ? "show" : "hide");
    btn->SetTouchable(!up);
    if (GObject* t = btn->asCom()->GetChild("timeText"))
        t->SetText(std::to_string(hand.WallRaiseUpTime()) + "s");
}

void MainSceneUI::RefreshShakeButton() {
    GObject* btn = _view ? _view->GetChildByPath("right.shakeBtn") : nullptr;
    if (!btn || !btn->asCom()) return;
    PusherHandPresenter& hand = SPlayer::pusherHand();
    // Same pattern as the wall button, with the cooldown in the place of the raised time.
    const bool cd = hand.isShakeWorldInCD();
    SetPage(btn, "time", cd ? "show" : "hide");
    btn->SetTouchable(!cd);
    if (GObject* t = btn->asCom()->GetChild("timeText"))
        t->SetText(std::to_string(hand.shakeWorldCD()) + "s");
}

void MainSceneUI::RefreshSlotCount() {
    GObject* tips = _view ? _view->GetChild("countTips") : nullptr;
    if (!tips || !tips->asCom()) return;
    const int n = SPlayer::slot().entityEnterSlotCount();
    if (GObject* l = tips->asCom()->GetChild("slotCount")) l->SetText(std::to_string(n));
    // The number is written first and the page then hides it at 0, so no old count flashes up when
    // the tip returns.
    SetPage(tips, "slot_count_state", n > 0 ? "show" : "hide");
}

void MainSceneUI::RefreshWaitCoins() {
    GObject* tips = _view ? _view->GetChild("countTips") : nullptr;
    if (!tips || !tips->asCom()) return;
    // Coins can wait in two places at once, for example 3 from the slot and 2 from crazy mode, and
    // the player sees the sum of 5. Gold and green have separate pages, so one can show without
    // the other.
    const int gold = SPlayer::slot().waitSlotGoldCoin() + SPlayer::crazyMode().waitSpawnGoldCoin();
    const int green =
        SPlayer::slot().waitSlotGreenCoin() + SPlayer::crazyMode().waitSpawnGreenCoin();
    if (GObject* l = tips->asCom()->GetChild("waitSpawnGoldCount"))
        l->SetText(std::to_string(gold));
    if (GObject* l = tips->asCom()->GetChild("waitSpawnGreenCount"))
        l->SetText(std::to_string(green));
    SetPage(tips, "wait_spawn_gold_state", gold > 0 ? "show" : "hide");
    SetPage(tips, "wait_spawn_green_state", green > 0 ? "show" : "hide");
}

void MainSceneUI::InitRealButton() {
    RealMgr& real = RealMgr::Instance();
    // The activity is told of the main scene even when the layout has no button for it.
    real.OnEnterMainScene();
    GObject* btn = _view->GetChildByPath("right.realBtn");
    if (!btn) return;
    btn->onClick.Add([] {
        // Checked at each tap because the manager can be gone by then. The started state is also
        // read at tap time, so the right screen opens even if the activity began after the last
        // refresh.
        if (!RealMgr::hasInstance()) return;
        if (RealMgr::Instance().FuncController.IsActivityStarted()) {
            SDialogManager::instance().OpenDialogByName(REAL_MAIN_DIALOG, {int32_t{1}});
        } else {
            OpenByName(REAL_FORESHOW_DIALOG);
        }
    });
    real.AddListener(this, RealEventType::OnFuncAbChanged, [this] { RefreshRealButton(); });
    RefreshRealButton();
}

void MainSceneUI::RefreshRealButton() {
    GObject* btn = _view ? _view->GetChildByPath("right.realBtn") : nullptr;
    if (!btn) return;
    // Hidden while the activity is off, and while its screens are not part of the game.
    if (!RealMgr::hasInstance()) {
        btn->SetVisible(false);
        return;
    }
    const RealFuncController& f = RealMgr::Instance().FuncController;
    // Must choose the same dialog as the click handler; otherwise the button could show for a
    // screen that is not registered.
    const char* dialog = f.IsActivityStarted() ? REAL_MAIN_DIALOG : REAL_FORESHOW_DIALOG;
    btn->SetVisible(f.IsFunOpen() && IsRegistered(dialog));
}

// In audit mode sharing is switched off even when the layout has no button, which is why this
// stands before the lookup. The button starts hidden and appears only through
// RefreshFissionButton.
void MainSceneUI::InitFissionButton() {
    FissionMgr& fission = FissionMgr::instance();
    if (SPlayer::auditModeSwitch()) {
        fission.CheckInit();
        fission.SetShareAppSwitch(false);
    }
    _fissionButton = _view->GetChildByPath("right.fissionBtn");
    if (!_fissionButton) return;
    fission.CheckInit();
    fission.StartShareScene();
    _fissionButton->SetVisible(false);
    _fissionButton->onClick.Add([this] {
        FissionMgr::instance().ClickEnterIcon();
        RefreshFissionButton();
    });
    fission.AddSwitchListener(this, [this] { RefreshFissionButton(); });
}

void MainSceneUI::RefreshFissionButton() {
    if (!_fissionButton) return;
    FissionMgr& fission = FissionMgr::instance();
    const bool show = fission.ShowEnter();
    // Reported only on the change from hidden to shown, so repeated refreshes do not count as new
    // appearances. The old visibility has to be read before SetVisible overwrites it.
    if (show && !_fissionButton->visible()) fission.OnShowEnterIcon();
    _fissionButton->SetVisible(show);
    if (!show) return;
    SetPage(_fissionButton, "redDot", fission.ShowIconRed() ? "yes" : "no");
    _fissionButton->SetText(fission.ShowTargetRewardVal());
}

void MainSceneUI::UpdateMoneyStateUI() {
    if (!_view) return;
    const bool m = SPlayer::game().isShowRealMoney();
    RefreshButtons();
    if (_fissionButton) {
        // Sharing needs real money on and audit mode off; a money switch during an audit therefore
        // does not turn it on. The refresh follows because the switch affects whether the icon
        // shows.
        FissionMgr::instance().SetShareAppSwitch(m && !SPlayer::auditModeSwitch());
        RefreshFissionButton();
    }
}

void MainSceneUI::UpdateBundleDollarUi() {
    if (_bundleLabel) _bundleLabel->SetVisible(SPlayer::game().isShowRealMoney());
}

void MainSceneUI::UpdateBundleDollarText() {
    if (_bundleLabel)
        _bundleLabel->SetText(std::to_string(SPlayer::mysteryItem().bundleDollarCount()));
}

GObject* MainSceneUI::budleIcon() const {
    return _bundleLabel ? _bundleLabel->GetChild("m_icon") : nullptr;
}

std::string MainSceneUI::goldString() const {
    return _goldLabel ? _goldLabel->text() : std::string();
}
void MainSceneUI::goldString(const std::string& s) {
    if (_goldLabel) _goldLabel->SetText(s);
}
std::string MainSceneUI::cashString() const {
    return _cashLabel ? _cashLabel->text() : std::string();
}
void MainSceneUI::cashString(const std::string& s) {
    if (_cashLabel) _cashLabel->SetText(s);
}

// Half the size is the label's own centre, which LocalToGlobal turns into root coordinates.
// Without a label the result is (0, 0).
glm::vec2 MainSceneUI::goldIconCenterXY() const {
    return _goldLabel ? _goldLabel->LocalToGlobal(_goldLabel->size() * 0.5f) : glm::vec2(0.f);
}
glm::vec2 MainSceneUI::cashIconCenterXY() const {
    return _cashLabel ? _cashLabel->LocalToGlobal(_cashLabel->size() * 0.5f) : glm::vec2(0.f);
}

// Tries three sources in turn: the coin pile's object in the scene, projected through the camera;
// then the icon of the coin counter panel; and last a fixed point in the middle, 120 above the
// bottom edge, which is (360, 1160) on a 720 by 1280 root.
glm::vec2 MainSceneUI::coinIconCenterXY() const {
    GRoot& root = GRoot::inst();
    if (_coinIcon) {
        const glm::vec3 s = ViewCamera::Main().WorldToScreen(_coinIcon->position());
        // Screen y grows downwards here already; the offsets put the point on the coin pile's
        // counter rather than on its anchor.
        const glm::vec2 px{s.x + 35.f, s.y + 31.f};
        return root.ScreenToGlobal(px);
    }
    if (CoinCountShowUI* coins = CoinCountShowUI::instance()) return coins->iconCenterXY();
    return {root.width() * 0.5f, root.height() - 120.f};
}

// Unlike goldIconCenterXY this gives the centre of the icon, not of the label, and in the
// coordinates of the HUD view, not of the root.
glm::vec2 MainSceneUI::goldTarget() {
    if (!_view || !_goldLabelIcon) return {0.f, 0.f};
    return SUIExtend::ConvertToTargetXY(_goldLabelIcon, _view.get(), 0.5f, 0.5f);
}

glm::vec2 MainSceneUI::cashTarget() {
    if (!_view || !_cashLabelIcon) return {0.f, 0.f};
    return SUIExtend::ConvertToTargetXY(_cashLabelIcon, _view.get(), 0.5f, 0.5f);
}

void MainSceneUI::ShowFloatText(float x, float y, double rewardCount) {
    GObjectPtr word = UIPackage::CreateObject("common", "FloatWord");
    if (!word || !word->asCom()) return;
    if (GObject* t = word->asCom()->GetChild("title")) t->SetText("+" + FloatText(rewardCount));
    GComponent* layer = SGameUIManager::instance().topLayer();
    // The text lies on the top layer and must not catch taps meant for what is below.
    word->SetTouchable(false);
    word->SetPivot(0.5f, 0.5f, true);
    word->SetXY(x + 100.f, y + 30.f);
    word->SetVisible(true);
    layer->AddChild(word);
    GObject* w = word.get();
    // Two tweens run side by side on the word. The first rises 50 in 0.5 s, rests 0.2 s, then
    // rises 100 more in 0.2 s and removes the word at 0.9 s. The second starts fading at 0.7 s and
    // ends at 0.85 s, so the word is invisible before it is removed.
    tw::RunTween(w, tw::Sequence(tw::MoveBy(0.5f, 0.f, -50.f, Ease::OutSine), tw::Delay(0.2f),
                                 tw::MoveBy(0.2f, 0.f, -100.f, Ease::InSine), tw::RemoveSelf(0.f)));
    tw::RunTween(w, tw::Sequence(tw::Delay(0.7f), tw::AlphaTo(0.15f, 0.f)));
}

// Expects the bundle count to be raised already; the label is left on the old number during the
// flight and catches up when the icon lands.
void MainSceneUI::ShowBundleDollarFlyEffect(float normalScale) {
    GComponent* layer = SGameUIManager::instance().topLayer();
    GObject* icon = budleIcon();
    GObjectPtr node = UIPackage::CreateObjectFromURL(BUNDLE_FLY_URL);
    if (!node || !icon) {
        // Nothing to fly: the counter still shows the new count.
        UpdateBundleDollarText();
        return;
    }
    // Converted into the layer's coordinates, since the flying node is a child of that layer and
    // not of the HUD view.
    const glm::vec2 target = SUIExtend::ConvertToTargetXY(icon, layer, 0.5f, 0.5f);
    node->SetTouchable(false);
    node->SetPivot(0.5f, 0.5f, true);
    node->SetXY(layer->width() * 0.5f, layer->height() * 0.5f);
    node->SetVisible(true);
    layer->AddChild(node);
    std::weak_ptr<bool> alive = _alive;
    TweenTool::RunBezierJump(node.get(), normalScale, target.x, target.y, [this, alive, target] {
        // The flight can end after the HUD is gone, and then no label is left to update.
        if (alive.expired()) return;
        SAudioManager::PlayUIPackageSound(BUNDLE_SOUND_URL);
        UpdateBundleDollarText();
        ShowFloatText(target.x, target.y, 1);
    });
}

void MainSceneUI::SetCrazyModeAnim(bool on) {
    _isCrazyMode = on;
    if (_view) SUIExtend::ApplyControllerPage(_view.get(), "crazy", on ? "on" : "off");
}

void MainSceneUI::OnExitCrazyMode() {
    SetCrazyModeAnim(false);
    const CrazyModePresenter& crazy = SPlayer::crazyMode();
    // Both amounts are read now and captured by value: the dialog opens later from the wait list,
    // when the presenter may hold other numbers.
    const int64_t gold = crazy.EndRewardGold();
    const int64_t cash = crazy.crazyModeEarnGreen();
    SDialogManager::instance().AddDialogToWaitList([gold, cash] {
        SDialogManager::instance().OpenDialogByName(CRAZY_REWARD_DIALOG, {gold, cash});
    });
    // Queued after the reward dialog, so the rating request does not get in ahead of it.
    if (SPlayer::game().allShowEvaluateCash()) QueueRatingCheck();
}

void MainSceneUI::QueueRatingCheck() {
    // One request in the queue is enough; one per cash change would keep the wait list from
    // ever running (each queued action restarts its idle second).
    if (_ratingQueued) return;
    _ratingQueued = true;
    std::weak_ptr<bool> alive = _alive;
    SDialogManager::instance().AddDialogToWaitList([this, alive] {
        // Cleared when the queued action runs and not when the dialog closes, so a later cash
        // change can queue a new request. The condition is tested again because it may have
        // changed during the wait.
        if (!alive.expired()) _ratingQueued = false;
        if (!SPlayer::game().allShowEvaluateCash()) return;
        SDialogManager::instance().OpenDialogByName(
            EVALUATE_DIALOG, {static_cast<int32_t>(GamePresenter::EVALUATE_TYPE_CASH)});
    });
}

void MainSceneUI::OnSpinFinish() {
    const BonusResult& r = SPlayer::slot().bonusResult();
    // A mystery item win is left out here, as its own dialogs report through CloseMysteryReward.
    if (r.isWin && !r.isMysteryItem()) GameTagHelper::instance().CloseSlotReward();
    // The offer to spin again is only for a lost spin with way 0 outside crazy mode.
    if (r.way != 0 || r.isWin || SPlayer::crazyMode().isInCrazyMode) return;
    SDialogManager& dm = SDialogManager::instance();
    // With a dialog already on screen the offer waits its turn instead of covering it.
    if (dm.hasAnyDialog()) {
        dm.AddDialogToWaitList(
            [] { SDialogManager::instance().OpenDialogByName(SLOT_AGAIN_DIALOG); });
    } else {
        dm.OpenDialogByName(SLOT_AGAIN_DIALOG);
    }
}

// Takes one waiting entry per event; an empty queue ends the call. An entry goes one of two ways:
// a bundle dollar that meets all three conditions below is credited at once with a flying icon,
// and anything else gets a dialog through the wait list.
void MainSceneUI::OnAddMysteryRewardEntry() {
    MysteryItemPresenter& mystery = SPlayer::mysteryItem();
    auto entry = mystery.processWaitForRewardEntry();
    if (!entry) return;
    if (SPlayer::gameSdkData().big_bundle_switch &&
        entry->itemType == MysteryItemType::BundleDollar && entry->is15Boundle) {
        // Reported before the credit, so the statistics get the count without the new one.
        GameStatisticsHelper::instance().ClickCollectBundleDollar(mystery.bundleDollarCount());
        mystery.AddBundleDollar(1);
        ShowBundleDollarFlyEffect(0.3f);
        return;
    }
    // Counted when queued, not when opened, so items waiting together form one batch. With three
    // queued the count is 3; the first two closings bring it to 2 and 1 and return, and only the
    // third, at 0, goes on to the report.
    ++_mysteryItemDialogCount;
    // Copied out because the queued action runs after this entry has gone out of scope.
    const MysteryItemType type = entry->itemType;
    const int32_t flagIndex = entry->flagIndex;
    std::weak_ptr<bool> alive = _alive;
    SDialogManager::instance().AddDialogToWaitList([this, alive, type, flagIndex] {
        SDialog* d = SDialogManager::instance().OpenDialogByName(MYSTERY_DIALOG, {type, flagIndex});
        auto closed = [this, alive, d] {
            if (alive.expired()) return;
            --_mysteryItemDialogCount;
            // One item actually rewarded is enough to mark the whole batch; the flag is reset when
            // the last dialog closes, so the next batch starts afresh.
            if (auto* m = dynamic_cast<const MysteryItemDialog*>(d); m && m->hadRewardTheItem)
                _mysteryItemHadReward = true;
            if (_mysteryItemDialogCount > 0) return;
            if (_mysteryItemHadReward)
                _timer.SetTimer(0.5f, [] { GameTagHelper::instance().CloseMysteryReward(); });
            _mysteryItemHadReward = false;
        };
        // Without this call the count would never return to 0 and later batches would not be
        // reported.
        if (!d || !d->isOpen) {
            // No dialog to show it (its class is not part of the game): nothing holds the count.
            closed();
            return;
        }
        d->onClose().Add(closed);
    });
}

void MainSceneUI::Update() {
    if (!_wired) return;
    const float dt = Time::deltaTime();
    _timer.Update(dt);
    if (_rewardRefreshAnimation) _rewardRefreshAnimation->Update(dt);
    if (_crazyModeBar) _crazyModeBar->Update(dt);
    // Dialog classes register at start-up, some later: look again now and then.
    _buttonCheck += Time::unscaledDeltaTime();
    if (_buttonCheck >= 0.5f) {
        _buttonCheck = 0.f;
        RefreshButtons();
        RefreshRealButton();
    }
}

// The helpers go before the view, because they work on its widgets, and the subscriptions go
// before it too, so no event can reach a disposed widget. The hasInstance tests skip singletons
// that have already been taken down.
void MainSceneUI::OnDestroy() {
    *_alive = false;
    _timer.Clear();
    _rewardRefreshAnimation.reset();
    _crazyModeBar.reset();
    if (SPlayer::hasInstance()) SPlayer::RemoveAllListener(this);
    SDialogManager::instance().listener().Remove(this);
    FissionMgr::instance().RemoveSwitchListener(this);
    if (RealMgr::hasInstance()) RealMgr::Instance().RemoveListener(this);
    TableHud::ClearCurrent(this);
    if (s_instance == this) s_instance = nullptr;
    if (_view) {
        _view->RemoveFromParent();
        _view->Dispose();
        _view.reset();
    }
    // Makes any further Update return at once.
    _wired = false;
}
