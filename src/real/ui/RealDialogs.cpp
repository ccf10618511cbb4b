/*
 * Builds and runs the full-screen main dialog and the pop-ups of a prize activity on the SDialog
 * base. Dialogs read their data from RealMgr as they enter, and the main dialog and its prize rows
 * then stay current through RealMgr events. A reward travels by event too: closing
 * PrizeRewardDialog pushes RewardFlyAnimation, and an open RealMainDialog answers with a banner
 * and flying chips. LuckyPackageDialog waits for OnLuckyPackageReward, then opens the main dialog
 * at once or after the reward pop-up. Listeners are registered under the object's own pointer, so
 * they must be removed before that object dies.
 */
#include "real/ui/RealDialogs.h"

#include <spdlog/spdlog.h>

#include "core/SAudioManager.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/gui/Widgets.h"
#include "engine/platform/Time.h"
#include "real/RealMgr.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"
#include "real/ui/RealComponents.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "ui/GameInstructionsDialog.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"
#include "ui/tw.h"

using namespace engine;

namespace {
// A null parent, a parent that is no component and an unknown name give null, so lookups can be
// nested, as in Child(Child(_node, "spinGroup"), "BtnIns"), with one check at the end.
GObject* Child(GObject* parent, const std::string& name) {
    GComponent* c = parent ? parent->asCom() : nullptr;
    return c ? c->GetChild(name) : nullptr;
}
GComponent* ChildCom(GObject* parent, const std::string& name) {
    GObject* o = Child(parent, name);
    return o ? o->asCom() : nullptr;
}
void SetChildText(GObject* parent, const std::string& name, const std::string& text) {
    if (GObject* o = Child(parent, name)) o->SetText(text);
}
// Fills one template variable of a text field ("{name}" in its text).
void SetTextVar(GObject* field, const std::string& name, const std::string& value) {
    GTextField* t = field ? field->asTextField() : nullptr;
    if (!t) return;
    t->SetTemplateVars(true);
    t->SetVar(name, value).FlushVars();
}
// An object that exists but is not a loader is left alone.
void SetUrl(GObject* parent, const std::string& name, const std::string& url) {
    if (GObject* o = Child(parent, name); o && o->asLoader()) o->asLoader()->SetURL(url);
}
// Does nothing when the component or the named controller is absent, so callers can pass unchecked
// lookup results.
void SetPage(GObject* com, const std::string& controller, const std::string& page) {
    GComponent* c = com ? com->asCom() : nullptr;
    if (Controller* ctl = c ? c->GetController(controller) : nullptr) ctl->SetSelectedPage(page);
}
glm::vec2 RootPos(GObject* obj) {
    return obj ? obj->LocalToGlobal({0.f, 0.f}) : glm::vec2{0.f};
}
void PlaySound(const char* name) {
    SAudioManager::PlayUIPackageSound(UIPackage::URL(RealMgr::UiPackageName, name));
}
void OpenInstructions(RuleIndex page) {
    SDialogManager::instance().OpenDialog<GameInstructionsDialog>({static_cast<int>(page)});
}
}  // namespace

// The close handler holds only the weak token, so it does not keep the caller alive. A
// default-constructed token counts as expired, which means a caller passing {} gets no callback.
// If the dialog cannot be opened, onClosed does not run either.
void ShowPrizeRewardDialog(const PrizeRewardBean& bean, std::weak_ptr<void> token,
                           std::function<void()> onClosed) {
    PrizeRewardDialog* d = SDialogManager::instance().OpenDialog<PrizeRewardDialog>({bean});
    if (!d) return;
    d->onClose().Add([token, onClosed] {
        if (!token.expired() && onClosed) onClosed();
    });
}

// ---- prize row ----

PrizeItemNode::~PrizeItemNode() {
    // The check lets a row be destroyed after the manager has gone, without asking for an
    // instance.
    if (RealMgr::hasInstance()) RealMgr::Instance().RemoveListener(this);
}

// May run more than once on the same row, because the main dialog takes its rows from a list pool.
// Texts, icon and progress are set afresh for the new id, while the click wiring is done a single
// time.
void PrizeItemNode::InitData(int32_t id) {
    prizeId = id;
    RealMgr& m = RealMgr::Instance();
    const PrizeInfoBean info = m.GetPrizeInfoById(id);
    bar = GetChild("bar") ? GetChild("bar")->asProgress() : nullptr;
    SetChildText(this, "title", info.name);
    GObject* iconBtn = GetChild("iconBtn");
    SetUrl(iconBtn, "icon", info.iconUrl);
    // A second set of handlers on a reused row would report and open everything twice. The
    // handlers read prizeId when they fire, so the first set also serves later ids.
    if (!_wired) {
        _wired = true;
        if (iconBtn)
            iconBtn->onClick.Add([this] {
                RealMgr& mgr = RealMgr::Instance();
                RealStatisHelper::instance().OnClickPrizeItem(
                    prizeId, mgr.DataMgr.GetCurPrizeCount(prizeId));
                // A redeemable prize leads to the redeem confirmation, any other to the picture
                // viewer.
                if (mgr.AllowRedeemPrize(prizeId)) {
                    SDialogManager::instance().OpenDialog<RealPrizeRedeemDialog>({prizeId});
                } else {
                    SDialogManager::instance().OpenDialog<RealPrizeInfoDialog>({prizeId});
                }
            });
        // A row taken off the stage stops reacting to progress; the next InitData registers it
        // again.
        onRemovedFromStage.Add([this] { RealMgr::Instance().RemoveListener(this); });
    }
    // Removing first keeps a single registration when InitData runs again on a row that is still
    // listening.
    m.RemoveListener(this);
    m.AddListener(this, RealEventType::OnProgressChanged, [this](const RealEventArgs& a) {
        // The event carries the prize id first. The cast by value throws unless the sender stored
        // exactly an int32_t.
        if (!a.empty() && std::any_cast<int32_t>(a[0]) == prizeId) Refresh();
    });
    Refresh();
}

// The bar is capped at 100 while its text is not: a progress of 130 fills the bar and still shows
// curProgressStr as given.
void PrizeItemNode::Refresh() {
    const PrizeInfoBean info = RealMgr::Instance().GetPrizeInfoById(prizeId);
    if (!bar) return;
    bar->SetValue(std::min(100.f, info.curProgress));
    SetChildText(bar, "title", info.curProgressStr);
}

// ---- main dialog ----

RealMainDialog::RealMainDialog() = default;
// Defined here because the header only forward-declares SpinComponent and BubbleComponent, and
// unique_ptr needs the complete types to delete them. The hooks are dropped again in case the
// dialog dies without OnClose or OnExit.
RealMainDialog::~RealMainDialog() {
    DropActivityHooks();
}

// Expects the open type as an int32_t (1 if absent) and, optionally, a PrizeRewardBean whose
// flight is played after entry. The pointer form of any_cast gives null for another type, so a
// different second argument is ignored instead of throwing.
void RealMainDialog::InitData(const DialogArgs& args) {
    _openType = TryGetArgs<int32_t>(args, 0, 1);
    if (args.size() > 1) {
        if (const auto* b = std::any_cast<PrizeRewardBean>(&args[1])) {
            rewardBean = *b;
            _needShowRewardEffect = true;
        }
    }
}

void RealMainDialog::OnInit() {
    SetContentWith(RealMgr::UiPackageName, "MainDialog", FixMode::Full);
}

void RealMainDialog::OnEnter() {
    RealMgr& m = RealMgr::Instance();
    GComponent* content = contentPane();
    if (!content) return;
    // The notch height pushes the header and the list down. The list must be moved before it is
    // sized, since its new height is taken from its new y: with y 100, notch 40 and a dialog
    // height of 1280 it ends at y 140 and is 1140 high.
    const float notch = static_cast<float>(GameTagHelper::instance().GetNotchScreen());
    if (GObject* top = content->GetChild("topBg")) top->SetY(top->y() + notch);
    GComponent* list =
        content->GetChild("containerList") ? content->GetChild("containerList")->asCom() : nullptr;
    if (list) {
        list->SetY(list->y() + notch);
        list->SetSize(width(), height() - list->y());
    }
    // Stays null when the list or its content is missing; the lookups below then yield null and
    // their parts are skipped.
    _node = list ? ChildCom(list, "content") : nullptr;
    prizeGroup = ChildCom(_node, "prizeGroup");
    runTimeNode = ChildCom(_node, "runTimeNode");
    SetTextVar(Child(_node, "bottomText"), "appName", GameTagHelper::instance().GetAppName());

    // One row per configured prize.
    if (GObject* lo = Child(prizeGroup, "list"); lo && lo->asList()) {
        GList* prizeList = lo->asList();
        // Old rows go back to the pool and may be handed out again by the loop below, which is why
        // PrizeItemNode::InitData has to cope with reuse.
        prizeList->RemoveChildrenToPool();
        for (const auto& [id, info] : m.GetPrizeInfos()) {
            GObject* item = prizeList->AddItemFromPool(PrizeItemNode::URL);
            if (item) item->SetName("prize" + std::to_string(id));
            if (auto* row = dynamic_cast<PrizeItemNode*>(item)) row->InitData(id);
        }
    }
    if (GComponent* bubbles = ChildCom(_node, "bubbleGroup"))
        _bubbleComponent = std::make_unique<BubbleComponent>(bubbles);
    if (GComponent* spin = ChildCom(_node, "spinGroup"))
        _spinComponent = std::make_unique<SpinComponent>(spin, content->GetChild("maskBtn"));

    // These listeners share this dialog as their key, the same one DropActivityHooks passes to
    // RemoveListener.
    m.AddListener(this, RealEventType::OnNewActivityComing, [this] { Close(); });
    m.AddListener(this, RealEventType::OnSecondTick, [this] { RefreshRunTime(); });
    m.AddListener(this, RealEventType::RewardFlyAnimation, [this](const RealEventArgs& a) {
        if (!a.empty())
            if (const auto* b = std::any_cast<PrizeRewardBean>(&a[0])) ShowRewardFlyAnimation(*b);
    });
    // Fills the time text at once instead of leaving it until the first OnSecondTick.
    RefreshRunTime();
    RealSdkHelper::LoadRewardAd();
    RealStatisHelper::instance().OnRealRewardMainDialogShow(_openType);
    // Added only if not yet registered, so reopening the dialog does not add the package again.
    if (!UIPackage::GetByName(RealMgr::UiPackageName2))
        UIPackage::AddPackage(RealMgr::UiPackageName2);
    if (_needShowRewardEffect && _node) {
        // The callback gets its own copy of the bean and starts the flight one second after entry.
        const PrizeRewardBean bean = rewardBean;
        tw::RunTween(_node, tw::Callback(1.f, [this, bean] { ShowRewardFlyAnimation(bean); }));
    }
}

// The BtnIns lookups start from prizeGroup and _node, which OnEnter sets, so they find their
// buttons only if OnEnter has run before.
void RealMainDialog::InitTouchListener() {
    AddButtonClick("topBg.m_btnBack", [this] { Close(); });
    AddButtonClick("topBg.m_btnRule",
                   [] { SDialogManager::instance().OpenDialog<RealRuleDialog>({int32_t{1}}); });
    if (GObject* b = Child(prizeGroup, "BtnIns"))
        b->onClick.Add([] { OpenInstructions(RuleIndex::REAL_LUCKY); });
    if (GObject* b = Child(Child(_node, "bubbleGroup"), "BtnIns"))
        b->onClick.Add([] { OpenInstructions(RuleIndex::REAL_BUBBLE); });
    if (GObject* b = Child(Child(_node, "spinGroup"), "BtnIns"))
        b->onClick.Add([] { OpenInstructions(RuleIndex::REAL_SPIN); });
}

void RealMainDialog::RefreshRunTime() {
    SetChildText(runTimeNode, "title", RealMgr::Instance().GetActivityRunTimeStr());
}

// Plays one reward: a banner slides in with the prize's count while ten chips fly from the middle
// of the top layer to the target icon. The stored count must already include the reward, because
// the old value is worked out by subtraction: with curCount 12 and a reward of 2 the banner starts
// at 10 and changes to 12.
void RealMainDialog::ShowRewardFlyAnimation(const PrizeRewardBean& bean) {
    GComponent* content = contentPane();
    if (!content) return;
    // Counted before the node checks, so flightCount also includes calls that draw nothing.
    ++_flightCount;
    const PrizeInfoBean info = RealMgr::Instance().GetPrizeInfoById(bean.prizeId);
    PlaySound("普通中奖_1");
    GObject* banner = content->GetChild("rewardNode");
    GObject* target = content->GetChild("targetNode");
    if (!banner || !target) return;
    GObject* iconNode = Child(banner, "iconNode");
    SetUrl(iconNode, "icon", info.iconUrl);
    SetUrl(iconNode, "iconChip", info.chipIconUrl);
    ShowFlyText(target, bean.rewardCount);

    // Places the banner fully beyond the left edge with 50 units to spare: a width of 300 gives x
    // = -350. Its running tweens are stopped first, or a flight still in progress would fight over
    // its position.
    const float hidden = -50.f - banner->width();
    tw::StopAllTween(banner);
    banner->SetXY(hidden, target->y());
    tw::RunTween(banner,
                 tw::Sequence(tw::MoveTo(0.5f, 0.f, target->y(), Ease::OutQuart), tw::Delay(1.f),
                              tw::MoveTo(0.5f, hidden, target->y(), Ease::OutQuart)));
    // The banner is in place from 0.5 to 1.5 seconds. The number changes at 1 second, just as the
    // chips finish their move, and then bounces up to 1.5 times its size and back.
    if (GObject* count = Child(banner, "title")) {
        count->SetText(RealUtil::FormatCount(info.curCount - bean.rewardCount));
        const std::string now = info.curCountStr;
        count->SetPivot(0.5f, 0.5f);
        tw::RunTween(
            count, tw::Sequence(tw::Delay(1.f), tw::Callback([count, now] { count->SetText(now); }),
                                tw::ScaleTo(0.2f, 1.5f, Ease::OutBounce),
                                tw::ScaleTo(0.2f, 1.f, Ease::Linear)));
    }
    GComponent* layer = SGameUIManager::instance().topLayer();
    const glm::vec2 centre{layer->width() / 2.f, layer->height() / 2.f};
    // The chips are children of the top layer and not of this dialog, so the target's position has
    // to go through global coordinates into that layer's space.
    const glm::vec2 to = layer->GlobalToLocal(RootPos(Child(target, "iconNode")));
    for (int i = 0; i < 10; ++i) {
        GObjectPtr chip = UIPackage::CreateObject(RealMgr::UiPackageName, "PrizeChip");
        if (!chip) break;
        layer->AddChild(chip);
        GObject* c = chip.get();
        if (GObject* loader = Child(c, "iconNode"); loader && loader->asLoader())
            loader->asLoader()->SetURL(info.chipIconUrl);
        c->SetPivot(0.5f, 0.5f, true);
        c->SetScale(3.f, 3.f);
        c->SetXY(centre.x, centre.y);
        // Each chip waits 0.01 seconds longer than the one before, so they vanish one after
        // another. Chip 5 has d = 1.05: it lands at 1 second, starts to grow and fade at 2.05, is
        // transparent at 2.25 and is removed at 2.35. The fade has to end before the removal, or
        // the chip would pop out visibly.
        const float d = 1.f + 0.01f * static_cast<float>(i);
        tw::RunTween(c, tw::MoveTo(1.f, to.x, to.y, Ease::OutQuart));
        tw::RunTween(c, tw::Sequence(tw::ScaleTo(1.f, 1.f, Ease::OutQuart), tw::Delay(d),
                                     tw::ScaleTo(0.3f, 3.f, Ease::Linear), tw::RemoveSelf(0.f)));
        tw::RunTween(c, tw::Sequence(tw::Delay(1.f + d), tw::AlphaTo(0.2f, 0.f)));
    }
}

// The text lives on the top layer and removes itself after 0.9 seconds. Its fade starts with the
// second move at 0.7 and ends at 0.85, shortly before the removal.
void RealMainDialog::ShowFlyText(GObject* node, float amount) {
    GObjectPtr word = UIPackage::CreateObject(RealMgr::UiPackageName, "FloatWord");
    if (!word || !node) return;
    GComponent* layer = SGameUIManager::instance().topLayer();
    layer->AddChild(word);
    GObject* w = word.get();
    SetChildText(w, "title", "+" + RealUtil::FormatCount(amount));
    const glm::vec2 at = layer->GlobalToLocal(RootPos(node)) + glm::vec2{-30.f, 180.f};
    w->SetXY(at.x, at.y);
    tw::RunTween(w, tw::Sequence(tw::MoveBy(0.5f, 0.f, -50.f, Ease::OutSine), tw::Delay(0.2f),
                                 tw::MoveBy(0.2f, 0.f, -100.f, Ease::InSine), tw::RemoveSelf(0.f)));
    tw::RunTween(w, tw::Sequence(tw::Delay(0.7f), tw::AlphaTo(0.15f, 0.f)));
}

// Called from OnClose, OnExit and the destructor, so it must stand repetition: after the first
// pass both component pointers are null and are skipped. OnDispose comes before reset so that the
// components can drop their own listeners while they still exist.
void RealMainDialog::DropActivityHooks() {
    if (RealMgr::hasInstance()) RealMgr::Instance().RemoveListener(this);
    if (_bubbleComponent) _bubbleComponent->OnDispose();
    if (_spinComponent) _spinComponent->OnDispose();
    _bubbleComponent.reset();
    _spinComponent.reset();
}

void RealMainDialog::OnClose() {
    DropActivityHooks();
}

void RealMainDialog::OnExit() {
    DropActivityHooks();
}

// ---- announcement ----

void RealForeshowDialog::OnInit() {
    SetContentWith(RealMgr::UiPackageName, "ForeshowDialog", FixMode::Center);
}

void RealForeshowDialog::OnEnter() {
    // The bar shows the amount as a share of the threshold: 5 of 20 gives 25, and 30 of 20 is held
    // at 100 while the text keeps the real amount. The amount is a double, so the division keeps
    // its fraction.
    RealFuncController& f = RealMgr::Instance().FuncController;
    const int32_t threshold = RealFuncController::GetConditionValue(f.GetStartCondition());
    const double usd = RealFuncController::GetGameUsd();
    GComponent* c = contentPane();
    if (GObject* bar = c ? c->GetChild("bar") : nullptr; bar && bar->asProgress()) {
        // No threshold (condition 1) means the goal is met: a full bar, not a division by 0.
        bar->asProgress()->SetValue(threshold <= 0 ? 100.0
                                                   : std::min(100.0, usd / threshold * 100.0));
        SetChildText(bar, "title", RealUtil::FormatCount(usd) + "/" + std::to_string(threshold));
    }
    SetTextVar(c ? c->GetChild("title") : nullptr, "count", std::to_string(threshold));
    RealStatisHelper::instance().OnForeshowDialogShow();
}

void RealForeshowDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] { Close(); });
}

// ---- picture viewer ----

void RealPrizeInfoDialog::InitData(const DialogArgs& args) {
    prizeId = TryGetArgs<int32_t>(args, 0, 1);
}

void RealPrizeInfoDialog::OnInit() {
    SetContentWith(RealMgr::UiPackageName, "PrizeInfoDialog", FixMode::Center);
}

void RealPrizeInfoDialog::OnEnter() {
    GComponent* c = contentPane();
    if (!c) return;
    const PrizeInfoBean info = RealMgr::Instance().GetPrizeInfoById(prizeId);
    SetChildText(c, "title", info.name);
    if (GObject* bar = c->GetChild("bar"); bar && bar->asProgress()) {
        bar->asProgress()->SetValue(std::min(100.f, info.curProgress));
        SetChildText(bar, "title", info.curProgressStr);
    }
    // Only as many pictures as there are slots and picture items.
    iconCount = 1;
    // Picture 1 is iconUrl and always counts; pictures 2 and 3 are iconUrl2 with the number
    // appended. The search ends at the first gap so that the numbering stays continuous: if
    // picture 2 is missing, picture 3 is not used even if it exists.
    for (int i = 2; i <= std::min(info.iconCount, 3); ++i) {
        if (!UIPackage::Exists(info.iconUrl2 + std::to_string(i))) break;
        iconCount = i;
    }
    for (int i = 1; i <= 3; ++i)
        SetUrl(c, "icon" + std::to_string(i),
               i > iconCount ? ""
               : i == 1      ? info.iconUrl
                             : info.iconUrl2 + std::to_string(i));
    // A single picture also takes tabNode3; the tabCount page is then "tab1".
    tabNode = ChildCom(c, iconCount == 2 ? "tabNode2" : "tabNode3");
    SetPage(c, "tabCount", "tab" + std::to_string(iconCount));
    flingCount = 1;
    ShowPicture();
    // ShowPicture sets the arrow page only for two or more pictures, so a single one has its
    // arrows hidden here.
    if (iconCount < 2) SetPage(c, "arrow", "hide");
    // The swipe: a press and a release over the dialog, its speed in design units per second.
    c->onTouchBegin.Add(this, [this](EventContext& e) {
        _pressX = e.position.x;
        _pressed = true;
        _pressTime = Time::unscaledTime();
    });
    // A release counts only after a press seen by this dialog and a travel of at least 100 units.
    // The time is held to 1/120 second or more, which rules out a division by zero when both fall
    // in the same frame. Moving -150 units in 0.25 seconds gives a speed of -600, which OnSwipe
    // takes as a step to the next picture.
    c->onTouchEnd.Add(this, [this](EventContext& e) {
        if (!_pressed) return;
        _pressed = false;
        const float dx = e.position.x - _pressX;
        const double dt = std::max(1.0 / 120.0, Time::unscaledTime() - _pressTime);
        if (std::abs(dx) >= 100.f) OnSwipe(static_cast<float>(dx / dt));
    });
}

// Speed has its own minimum besides the distance: 150 units dragged over 2 seconds is 75 and is
// ignored. A swipe to the right goes back, one to the left goes forward, and flingCount stays
// within 1 and iconCount without wrapping round.
void RealPrizeInfoDialog::OnSwipe(float speed) {
    if (std::abs(speed) < 100.f || iconCount < 2) return;
    if (speed > 0) {
        if (flingCount > 1) --flingCount;
    } else if (flingCount < iconCount) {
        ++flingCount;
    }
    ShowPicture();
    RealUtil::Log("Swip", "m_flingCount=" + std::to_string(flingCount));
}

// Brings picture, arrows and tab in line with flingCount. The first picture offers only "right",
// the last only "left"; "mid" can occur only with three pictures.
void RealPrizeInfoDialog::ShowPicture() {
    GComponent* c = contentPane();
    SetPage(c, "icon", "icon" + std::to_string(flingCount));
    if (iconCount >= 2)
        SetPage(c, "arrow", flingCount == 1 ? "right" : flingCount == iconCount ? "left" : "mid");
    SetPage(tabNode, "tab", "tab" + std::to_string(flingCount));
}

void RealPrizeInfoDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] { Close(); });
}

void RealPrizeInfoDialog::OnExit() {
    // Forgets a press still held on exit, so a later release is not taken for a swipe.
    _pressed = false;
}

// ---- redeem confirmation ----

void RealPrizeRedeemDialog::OnInit() {
    SetContentWith(RealMgr::UiPackageName, "PrizeRedeemDialog", FixMode::Center);
}

void RealPrizeRedeemDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] { Close(); });
    AddButtonClick("m_btnClaim", [this] {
        // The dialog stays open when OnClickRedeem returns false.
        if (RealMgr::Instance().OnClickRedeem(RealMgr::PrizeId_Ball)) Close();
    });
}

// ---- prize reward pop-up ----

void PrizeRewardDialog::InitData(const DialogArgs& args) {
    rewardBean = TryGetArgs<PrizeRewardBean>(args, 0, PrizeRewardBean{});
}

void PrizeRewardDialog::OnInit() {
    SetContentWith(RealMgr::UiPackageName, "PrizeRewardDialog", FixMode::Center);
}

void PrizeRewardDialog::OnEnter() {
    const PrizeInfoBean info = RealMgr::Instance().GetPrizeInfoById(rewardBean.prizeId);
    GComponent* c = contentPane();
    SetChildText(c, "title", info.name + "  +" + RealUtil::FormatCount(rewardBean.rewardCount));
    SetUrl(c, "icon", info.iconUrl);
    SetUrl(c, "iconChip", info.chipIconUrl);
    PlaySound("碎片弹窗_1");
}

void PrizeRewardDialog::InitTouchListener() {
    AddButtonClick("m_btnClaim", [this] { Close(); });
}

void PrizeRewardDialog::OnClose() {
    // Lets the flight event go out once per dialog, even if OnClose runs again. RealMainDialog is
    // the listener that turns it into the flight.
    if (_pushed) return;
    _pushed = true;
    RealMgr::Instance().PushEvent(RealEventType::RewardFlyAnimation, {rewardBean});
}

// ---- rules ----

void RealRuleDialog::InitData(const DialogArgs& args) {
    openType = TryGetArgs<int32_t>(args, 0, 1);
}

void RealRuleDialog::OnInit() {
    SetContentWith(RealMgr::UiPackageName, "RuleDialog", FixMode::Full);
}

void RealRuleDialog::OnEnter() {
    // Reported before the content check, so it is sent even when there is no content pane.
    RealStatisHelper::instance().OnRuleDialogShow(openType);
    GComponent* c = contentPane();
    if (!c) return;
    SetTextVar(Child(Child(c->GetChild("list"), "desc"), "text3"), "email",
               GameTagHelper::instance().GetEmail());
    const float notch = static_cast<float>(GameTagHelper::instance().GetNotchScreen());
    if (GObject* top = c->GetChild("topBg")) top->SetY(top->y() + notch);
    // The list gives up as much height as it moves down, which keeps its bottom edge in place: y
    // 100 and height 1000 with a notch of 40 become 140 and 960, still ending at 1100.
    if (GObject* list = c->GetChild("list")) {
        list->SetY(list->y() + notch);
        list->SetHeight(list->height() - notch);
    }
}

void RealRuleDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] { Close(); });
    AddButtonClick("m_btnContact", [] { GameTagHelper::instance().Jump2EmailForReal(); });
}

// ---- lucky package ----

LuckyPackageDialog::~LuckyPackageDialog() {
    // Covers a dialog destroyed without OnExit; the listener captures this and must not outlive
    // it.
    if (RealMgr::hasInstance()) RealMgr::Instance().RemoveListener(this);
}

void LuckyPackageDialog::OnInit() {
    SetContentWith(RealMgr::UiPackageName, "LuckyPackageDialog", FixMode::Center);
}

void LuckyPackageDialog::OnEnter() {
    RealMgr& m = RealMgr::Instance();
    // Opens the offer that OnExit closes again with CloseOffer.
    _prizeId = m.LuckyPackageMgr.OpenOffer();
    GComponent* c = contentPane();
    // A random offer has no prize to look up yet, so it gets a general title; the actual prize
    // arrives with the reward event.
    if (RealMgr::IsRandomPrize(_prizeId)) {
        SetPage(c, "type", "random");
        SetChildText(c, "title", "A surprise chip");
    } else {
        const PrizeInfoBean info = m.GetPrizeInfoById(_prizeId);
        SetPage(c, "type", "fixed");
        SetChildText(c, "title", info.name);
        SetUrl(c, "icon", info.iconUrl);
        SetUrl(c, "iconChip", info.chipIconUrl);
    }
    _isFree = m.LuckyPackageMgr.AllowFreeClaim();
    // The ad is loaded and its page reported only when the claim is not free.
    if (!_isFree) {
        RealSdkHelper::LoadRewardAd();
        RealSdkHelper::OnAdPageShow(RealSdkHelper::VIDEO_REAL_PACKAGE);
    }
    SetPage(c, "state", _isFree ? "free" : "ad");
    // The event carries the reward bean and then the close type as an int32_t. Shorter argument
    // lists are ignored, but a wrong type makes the casts throw.
    m.AddListener(this, RealEventType::OnLuckyPackageReward, [this](const RealEventArgs& a) {
        if (a.size() < 2) return;
        OnClaimed(std::any_cast<PrizeRewardBean>(a[0]), std::any_cast<int32_t>(a[1]));
    });
}

void LuckyPackageDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] {
        closeType = 1;
        Close();
    });
    AddButtonClick("m_btnVideo", [this] {
        // The ad click is reported once per dialog, while each press still requests the video.
        if (!hadClickAd) {
            hadClickAd = true;
            RealSdkHelper::OnAdPageClick(RealSdkHelper::VIDEO_REAL_PACKAGE);
        }
        RealMgr::Instance().LuckyPackageMgr.RequestVideo();
    });
    // Like the video button, this does not close the dialog itself; OnClaimed does so when the
    // reward event arrives.
    AddButtonClick("m_btnFreeClaim", [] { RealMgr::Instance().LuckyPackageMgr.ClaimFree(); });
}

// A reward that arrives after the dialog has closed is ignored. The bean and the type are stored
// before Close because OnExit reports them.
void LuckyPackageDialog::OnClaimed(const PrizeRewardBean& bean, int32_t type) {
    if (!isOpen) return;
    rewardBean = bean;
    closeType = type;
    SDialogManager& dm = SDialogManager::instance();
    if (type == 3) {
        // A free claim skips the pop-up and hands the bean to the main dialog, which plays the
        // flight itself. The explicit int32_t matches the type its InitData reads.
        dm.OpenDialog<RealMainDialog>({int32_t{2}, bean});
    } else {
        // The pop-up first, then the main dialog (the pop-up's close plays no flight there,
        // the main dialog is not open yet).
        ShowPrizeRewardDialog(bean, {}, nullptr);
        // ShowPrizeRewardDialog returns nothing, so the pop-up is fetched from the manager to hook
        // its close. The handler captures nothing, since this dialog closes just below, before the
        // pop-up does.
        if (auto* pop = dm.GetDialog<PrizeRewardDialog>())
            pop->onClose().Add(
                [] { SDialogManager::instance().OpenDialog<RealMainDialog>({int32_t{2}}); });
    }
    Close();
}

// Closing without a claim reports the offered id, which may be the random one; after a claim the
// prize actually granted is reported. The offer is then closed and the listener removed.
void LuckyPackageDialog::OnExit() {
    RealMgr& m = RealMgr::Instance();
    RealStatisHelper::instance().OnLuckyPackageDialogClose(
        closeType == 1 ? _prizeId : rewardBean.prizeId, closeType);
    m.LuckyPackageMgr.CloseOffer();
    m.RemoveListener(this);
}
