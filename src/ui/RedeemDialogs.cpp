/*
 * Lists the redeem goals, takes a payment address for a chosen one and lists earlier requests. A
 * tap on a goal card checks the goal and opens the address dialog with a callback; submitting
 * passes the goal's id and the address to the presenter, and on Ok the success dialog opens. Both
 * list dialogs rebuild themselves when the presenter reports a cash-out. Cards come from a pool,
 * so one card can stand for different goals over time and callbacks must not rely on it.
 */
#include "ui/RedeemDialogs.h"

#include <algorithm>

#include "core/SPlayer.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Reachability.h"
#include "rules/RewardPresenter.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "ui/PaymentAddress.h"
#include "ui/SDialogManager.h"
#include "ui/SGameUIManager.h"
#include "ui/SUIExtend.h"
#include "ui/tw.h"

using namespace engine;

namespace {

GTextField* TextChild(GComponent* owner, const std::string& name) {
    // Gives null for a missing owner, a missing child or a child that is not a text field, so
    // callers need just one check.
    GObject* o = owner ? owner->GetChild(name) : nullptr;
    return o ? o->asTextField() : nullptr;
}

void ShowCard(GLabel* card, const std::string& rewardVal, const std::string& tabCard,
              const std::string& tabPay) {
    if (!card) return;
    card->SetTitle(rewardVal);
    SUIExtend::ApplyControllerPage(card, "tabCard", tabCard);
    SUIExtend::ApplyControllerPage(card, "tabPay", tabPay);
}

// Entries come in one after another: entry i fades in and unfolds after i × 0.08 s. Without
// the animation (a rebuild while the screen is open) pooled entries are reset to plain.
void PlayEntrance(GList* list, bool animate) {
    for (int i = 0; i < list->numChildren(); ++i) {
        GObject* item = list->GetChildAt(i);
        // A pooled entry may still be running the tween of its last use, which would go on
        // changing the alpha and scale set below.
        tw::StopAllTween(item);
        item->SetPivot(0.5f, 0.5f);
        if (!animate) {
            item->SetAlpha(1.f);
            item->SetScale(1.f, 1.f);
            continue;
        }
        // Entry 5 starts after 0.4 s and is done at 0.55 s.
        float delay = static_cast<float>(i) * 0.08f;
        // The start state is set now, not with the tween. Otherwise later entries would stand
        // fully visible until their delay ran out.
        item->SetAlpha(0.f);
        item->SetScale(1.f, 0.6f);
        tw::RunTween(item, tw::AlphaTo(0.15f, 1.f)->SetDelay(delay));
        tw::RunTween(item, tw::ScaleTo(0.15f, 1.f, Ease::OutBack)->SetDelay(delay));
    }
}

// __APPLE__ is defined on macOS as well, so a Mac build shows the "ios" page; other platforms get
// "android".
const char* PlatformPage() {
#if defined(__APPLE__)
    return "ios";
#else
    return "android";
#endif
}

}  // namespace

// ---- RedeemItem ----

void RedeemItem::OnConstruct() {
    // The children are looked up once here and may be null when the layout lacks them, so Init
    // checks each before use.
    _presenter = &SPlayer::redeem();
    GObject* card = GetChild("m_cardBgVal");
    _cardBgVal = card ? card->asLabel() : nullptr;
    _title = TextChild(this, "m_title");
    GObject* bar = GetChild("m_redeemBar");
    _redeemBar = bar ? bar->asProgress() : nullptr;
    _dot = GetChild("m_dot");
    // Keyed by the card: a pooled card initialised again keeps one handler.
    onClick.Add(this, [this](EventContext&) { OnClickItem(); });
}

void RedeemItem::Init(const RedeemShowEntity& entity) {
    _presenter = &SPlayer::redeem();
    _showEntry = entity;
    _redeemId = entity.redeemId;
    ShowCard(_cardBgVal, entity.showRewardVal, entity.ctrlCardStr, entity.ctrlTabPay);
    if (_title) {
        _title->SetText(entity.showTitle);
        // The values may be absent or empty; the title then stays as the text just set.
        if (entity.showTitleVal && !entity.showTitleVal->empty()) {
            _title->SetTemplateVars(true);
            for (const auto& [k, v] : *entity.showTitleVal)
                _title->SetVar(k, v);
            _title->FlushVars();
        }
    }
    SUIExtend::ApplyControllerPage(this, "tabCollectType", entity.ctrlTabCollectType);
    if (_redeemBar) {
        // This is the bar's own "m_title", not the card's title of the same name.
        if (GTextField* t = TextChild(_redeemBar, "m_title")) {
            t->SetTemplateVars(true);
            t->SetVar("value1", entity.showCurCollectValStr);
            t->SetVar("value2", entity.showTargetCollectValStr);
            t->FlushVars();
        }
        // A reused card may still be moving its bar towards the previous goal's value, so that
        // tween is stopped before the new one starts.
        _redeemBar->StopToolkitTweens();
        _redeemBar->TweenValue(entity.showCurCollectProgress, 0.3f);
        SUIExtend::ApplyControllerPage(_redeemBar, "icon", entity.ctrlProgressIcon);
    }
    // The dot uses the same check as a tap, so it marks goals that can be requested. It is worked
    // out only here and follows a changed balance when the list is next rebuilt.
    if (_dot) _dot->SetVisible(CanRequest(_redeemId) == ResultCode::Ok);
}

bool RedeemItem::dotShown() const {
    return _dot && _dot->visible();
}

ResultCode RedeemItem::CanRequest(int32_t redeemId) {
    RedeemPresenter& presenter = SPlayer::redeem();
    // The presenter's rules come first, so its refusal is the one reported even when the balance
    // is short as well.
    ResultCode code = presenter.AllowDoRedeem(redeemId);
    if (code != ResultCode::Ok) return code;
    const RedeemConfig::ItemMeta* goal = presenter.GetRedeemItem(redeemId);
    // An id without a configured goal ends as Error, before rewardVal is read.
    if (!goal) return ResultCode::Error;
    const RewardPresenter& reward = SPlayer::reward();
    // Each currency is checked against its own balance: a gold goal that the gold does not cover
    // gives NotEnoughGold, whatever the cash. In the default case code is Ok, as other results
    // have already returned.
    switch (RedeemPresenter::RedeemIdToType(redeemId)) {
        case RedeemType::Gold:
            return reward.HasGold(goal->rewardVal) ? ResultCode::Ok : ResultCode::NotEnoughGold;
        case RedeemType::Cash:
            return reward.HasCashCoin(goal->rewardVal) ? ResultCode::Ok : ResultCode::NotEnoughCash;
        default:
            return code;
    }
}

void RedeemItem::OnClickItem() {
    const int32_t id = _redeemId;
    const RedeemType type = RedeemPresenter::RedeemIdToType(id);
    GameStatisticsHelper& stats = GameStatisticsHelper::instance();
    ResultCode code = CanRequest(id);
    if (code != ResultCode::Ok) {
        // The second argument tells the two outcomes apart: true for a refused tap, false for one
        // that passed the check.
        stats.ClickRedeem(id, true);
        SGameUIManager::ShowTips(code);
        return;
    }
    if (type == RedeemType::Cash || type == RedeemType::Gold) {
        auto* dialog = SDialogManager::instance().OpenDialog<RedeemPaypalDialog>();
        stats.ShowRedeemMailInput();
        // Only the id is kept: the card may be reused for another goal before the submit.
        dialog->onSubmit = [id](int, const std::string& mail) { RedeemItem::DoRedeem(id, mail); };
    }
    stats.ClickRedeem(id, false);
}

ResultCode RedeemItem::DoRedeem(int32_t redeemId, const std::string& mail) {
    // Time passes between the tap and the submit, so the presenter's result decides here, not the
    // earlier CanRequest. On a refusal the player gets the tip and no success dialog opens.
    ResultCode code = SPlayer::redeem().DoRedeem(redeemId, mail);
    if (code != ResultCode::Ok) {
        SGameUIManager::ShowTips(code);
        return code;
    }
    SDialogManager::instance().OpenDialog<CashoutSuccessDialog>();
    GameStatisticsHelper::instance().ShowRedeemOk();
    return code;
}

// ---- RedeemRecordItem ----

void RedeemRecordItem::OnConstruct() {
    GObject* card = GetChild("m_cardBgVal");
    _cardBgVal = card ? card->asLabel() : nullptr;
    _title = TextChild(this, "m_title");
    _titleTime = TextChild(this, "m_title_time");
    // Captures nothing, since the tip is the same whichever record is tapped.
    onClick.Add(this, [](EventContext&) { SGameUIManager::ShowTips(ResultCode::UnderReview); });
}

void RedeemRecordItem::Init(const CashOutShowEntry& entity) {
    _entity = entity;
    ShowCard(_cardBgVal, entity.showRewardVal, entity.ctrlCardStr, entity.ctrlTabPay);
    if (_title) _title->SetText(entity.showTitle);
    if (_titleTime) _titleTime->SetText(entity.showTime);
}

// ---- RedeemDialog ----

void RedeemDialog::OnInit() {
    SetContentWith("cashout", "提现界面", FixMode::Full);
}

void RedeemDialog::OnEnter() {
    _headTop = names()["m_headGuide"].asGraph();
    _redeemList = names()["m_redeemList"].asList();
    _presenter = &SPlayer::redeem();
    // The list and the presenter are set above because RefreshList uses both. A cash-out passes
    // false, so the open screen updates without replaying the entrance.
    _presenter->listener.OnCashOutOk(this, [this] { RefreshList(false); });
    SUIExtend::ApplyControllerPage(contentPane(), "platform", PlatformPage());
    RefreshList(true);
    GameStatisticsHelper::instance().ShowRedeem();
}

void RedeemDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] { Close(); });
    AddButtonClick("m_btnRedeemInfo",
                   [] { SDialogManager::instance().OpenDialog<RedeemInstructionsDialog>(); });
    AddButtonClick("m_btnRecord",
                   [] { SDialogManager::instance().OpenDialog<RedeemRecordDialog>(); });
}

void RedeemDialog::RefreshList(bool animate) {
    if (!_redeemList) return;
    // The old cards go back to the pool first, so the loop below can reuse them for the new
    // entries.
    _redeemList->RemoveChildrenToPool();
    _redeemShowListData = _presenter->GetRedeemShowList();
    for (const auto& entity : _redeemShowListData) {
        GObject* obj = _redeemList->AddItemFromPool(RedeemItem::UI_URL);
        if (!obj) continue;
        obj->SetName("goal" + std::to_string(entity.redeemId));  // click paths in tests
        // Only an object that really is a RedeemItem can be filled; the cast gives null for any
        // other class.
        if (auto* item = dynamic_cast<RedeemItem*>(obj)) item->Init(entity);
    }
    PlayEntrance(_redeemList, animate);
}

// ---- RedeemPaypalDialog ----

void RedeemPaypalDialog::OnInit() {
    SetContentWith("cashout", "弹窗_输入邮件", FixMode::Center);
}

void RedeemPaypalDialog::OnEnter() {
    GObject* in = contentPane()->GetChildByPath("ipt_mail.input");
    _iptMail = in ? in->asTextInput() : nullptr;
    _btnSubmit = names()["btnOK"].asButton();
    // A pasted novel stops at the longest address there is.
    if (_iptMail) _iptMail->SetMaxLength(static_cast<int>(PaymentAddress::MAX_LENGTH));
    // Empty text is not valid, so the dialog opens with the submit button grey and no hint.
    OnInputChange("");
}

void RedeemPaypalDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] { Close(); });
    AddButtonClick("btnOK", [this] { Submit(); });
    // _iptMail is set in OnEnter, so this has to run after it; otherwise the input would get
    // neither handlers nor focus.
    if (_iptMail) {
        _iptMail->onChanged.Add(this, [this](EventContext& ctx) { OnInputChange(ctx.data); });
        _iptMail->onSubmit.Add(this, [this](EventContext&) { Submit(); });
        GRoot::inst().SetFocus(_iptMail);
    }
}

bool RedeemPaypalDialog::OnInputChange(const std::string& text) {
    const bool valid = PaymentAddress::IsValid(text);
    if (_btnSubmit) {
        _btnSubmit->SetGrayed(!valid);
        _btnSubmit->SetTouchable(valid);
    }
    if (GTextField* hint = TextChild(contentPane(), "hint")) {
        // Says what is wrong only once there is something to judge.
        hint->SetText(text.empty() || valid ? "" : "Enter an e-mail address or account number");
    }
    return valid;
}

void RedeemPaypalDialog::Submit() {
    // Checked before anything else. Without a network the dialog stays open with the typed text,
    // so the player can try again.
    if (!Reachability::Get().IsReachable()) {
        SGameUIManager::ShowTips(ResultCode::NetworkError);
        return;
    }
    const std::string text = _iptMail ? _iptMail->text() : std::string();
    // Submitting from the input field does not go through the button, so its grey state is no
    // protection and the text is judged again here.
    if (!OnInputChange(text)) return;
    auto submit = onSubmit;  // the callback may open dialogs; keep our own copy
    if (submit) submit(tag, text);
    // Closes whatever the callback's outcome was; a refusal is shown as a tip by DoRedeem, and the
    // player starts again from the goal card.
    Close();
}

// ---- CashoutSuccessDialog ----

void CashoutSuccessDialog::OnInit() {
    SetContentWith("cashout", "弹窗_提交成功", FixMode::Center);
}

void CashoutSuccessDialog::InitTouchListener() {
    AddButtonClick("btnOK", [this] { Close(); });
    AddButtonClick("m_btnClose", [this] { Close(); });
}

// ---- RedeemRecordDialog ----

void RedeemRecordDialog::OnInit() {
    SetContentWith("cashout", "提现记录", FixMode::Full);
}

void RedeemRecordDialog::OnEnter() {
    _headTop = names()["m_headGuide"].asGraph();
    _redeemList = names()["m_redeemList"].asList();
    _presenter = &SPlayer::redeem();
    _presenter->listener.OnCashOutOk(this, [this] { RefreshList(false); });
    RefreshList(true);
    GameStatisticsHelper::instance().ShowRedeemRecord();
}

void RedeemRecordDialog::InitTouchListener() {
    AddButtonClick("m_btnClose", [this] { Close(); });
}

void RedeemRecordDialog::RefreshList(bool animate) {
    if (!_redeemList) return;
    // Emptied before the check for no records, so old cards do not linger behind the "none" page.
    _redeemList->RemoveChildrenToPool();
    std::vector<CashOutShowEntry> records = _presenter->GetCashOutShowList();
    if (records.empty()) {
        SUIExtend::ApplyControllerPage(contentPane(), "record", "none");
        return;
    }
    SUIExtend::ApplyControllerPage(contentPane(), "record", "all");
    // The presenter keeps the order of the requests; the player looks for the latest first.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        GObject* obj = _redeemList->AddItemFromPool(RedeemRecordItem::UI_URL);
        if (!obj) continue;
        // The new card is already counted, so the index is one less: with three requests the
        // latest becomes "record0" and the first "record2".
        obj->SetName("record" + std::to_string(_redeemList->numChildren() - 1));
        if (auto* item = dynamic_cast<RedeemRecordItem*>(obj)) item->Init(*it);
    }
    // Back to the top, so the latest request is in view after a rebuild too.
    _redeemList->SetScrollPos({0.f, 0.f});
    PlayEntrance(_redeemList, animate);
}

// ---- RedeemInstructionsDialog ----

void RedeemInstructionsDialog::OnInit() {
    SetContentWith("cashout", "弹窗_提现说明", FixMode::Center);
}

void RedeemInstructionsDialog::OnEnter() {
    GameStatisticsHelper::instance().ShowCashOutInfo();
}

void RedeemInstructionsDialog::InitTouchListener() {
    AddButtonClick("m_btnContactUs", [this] {
        // The dialog closes right after the call, without waiting for any result from it.
        GameTagHelper::instance().Jump2Email();
        Close();
    });
    AddButtonClick("m_btnClose", [this] { Close(); });
}
