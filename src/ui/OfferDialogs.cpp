/*
 * Runs the dialogs that trade a table feature or coins for a rewarded video, a free use or a
 * purchase. On entering, a dialog subscribes to the second tick and to video rewards; each tick
 * reads the ad accounting again and picks the button page. A press goes either to the ad SDK,
 * whose answer comes back through the reward listener, or straight to the ad accounting. Both ways
 * share _rewardTaken, so once one of them is granted the other does nothing more.
 */
#include "ui/OfferDialogs.h"

#include "core/AudioConfig.h"
#include "core/SAudioManager.h"
#include "core/SDateManager.h"
#include "core/SPlayer.h"
#include "core/Util.h"
#include "engine/gui/GRoot.h"
#include "engine/gui/UIPackage.h"
#include "engine/platform/Log.h"
#include "engine/platform/Time.h"
#include "rules/RewardPresenter.h"
#include "sdk/GameStatisticsHelper.h"
#include "sdk/GameTagHelper.h"
#include "ui/OfferEffects.h"
#include "ui/SGameUIManager.h"
#include "ui/SUIExtend.h"
#include "ui/tw.h"

using namespace engine;

namespace {
// Refusals the player can act on get their tip; Error (nothing to buy now) stays quiet.
void TipForRefusal(ResultCode r) {
    if (r != ResultCode::Ok && r != ResultCode::Error && r != ResultCode::Invalid)
        SGameUIManager::ShowTips(r);
}

// A missing object or one that is not a text field is skipped, so a page without this label is
// fine.
void SetTextVar(GObject* obj, const char* var, const std::string& value) {
    if (GTextField* t = obj ? obj->asTextField() : nullptr) {
        t->SetVar(var, value);
        t->FlushVars();
    }
}
}  // namespace

// ---- VideoOfferDialog ----

bool VideoOfferDialog::videoPending() const {
    // A negative time means no request is open. A video requested at 100.0 s blocks the button
    // until just before 190.0 s.
    return _videoRequestTime >= 0.0 &&
           Time::unscaledTime() - _videoRequestTime < VIDEO_PENDING_TIMEOUT;
}

void VideoOfferDialog::RequestVideo() {
    if (!isOpen || _rewardTaken || videoPending()) return;
    // Stamped before the SDK call, because a reward arriving inside that call resets the time to
    // -1. Stamped afterwards, it would block the button until the timeout.
    _videoRequestTime = Time::unscaledTime();
    GameTagHelper& tag = GameTagHelper::instance();
    _videoBtnStatics.CheckClickStatics([&] { tag.AdPageClick(_adVideo); });
    // The desktop SDK may reward at once, inside this call.
    tag.ClickVideoButton(*_adVideo);
}

bool VideoOfferDialog::TakeWithoutVideo(bool buy) {
    if (!isOpen || _rewardTaken) return false;
    AdPresenter& ad = SPlayer::ad();
    // A purchase is granted first and the price taken only on Ok: a refused shake costs nothing.
    const ResultCode r = buy ? ad.BuyWithBalance(*_adVideo) : ad.UseFree(*_adVideo);
    // A refusal leaves _rewardTaken false, so the player can still try another way to get the
    // offer.
    if (r != ResultCode::Ok) {
        TipForRefusal(r);
        return false;
    }
    _rewardTaken = true;
    return true;
}

void VideoOfferDialog::CheckShowVideoBtn() {
    // Every refresh on a video page comes through here, about once a second, so the report and the
    // preload must stay inside this once-only wrapper.
    _videoBtnStatics.CheckShowStatics([this] {
        GameTagHelper& tag = GameTagHelper::instance();
        tag.AdPageShow(_adVideo);
        tag.LoadVideo(_adVideo);
    });
}

void VideoOfferDialog::ListenVideoReward(std::function<bool(ResultCode)> onReward) {
    SPlayer::ad().listener.OnVideoAdReward(
        this, [this, cb = std::move(onReward)](const AdPointId& point) {
            // Placements are compared by address, so the reward has to arrive with the same
            // AdPointId object the constructor was given; an equal copy would not match.
            if (&point != _adVideo) return;
            // Cleared before the checks below, so a refused reward also frees the button for
            // another video.
            _videoRequestTime = -1.0;
            // A second or late reward for the same offer does nothing more here.
            if (!isOpen || _rewardTaken) return;
            // When the callback returns false the flag stays down, and the next video reward is
            // tried again.
            if (cb(SPlayer::ad().lastVideoRewardResult())) _rewardTaken = true;
        });
}

// The first matching case wins: a free use hides all else, and an exhausted day beats the video
// and purchase counts. With freeCount 0, remainTotal 3, validAdCount 2 and validBuyCount 0 the
// page is "ad_valid", and the video button is reported and preloaded on the way.
void VideoOfferDialog::ApplyButtonState(const AdPresenter::ValidAdCountResult& r) {
    GComponent* content = contentPane();
    const char* page = nullptr;
    if (r.freeCount > 0) {
        page = "free";
    } else if (r.remainTotal == 0) {
        page = "no_valid";
    } else if (r.validAdCount > 0) {
        page = r.validBuyCount > 0 ? "all_valid" : "ad_valid";
        CheckShowVideoBtn();
    } else if (r.validBuyCount > 0) {
        page = "buy_valid";
    }
    // With uses remaining but neither a video nor a purchase valid, page is still null and the
    // controller keeps the page it had.
    if (page) SUIExtend::ApplyControllerPage(content, "button_state", page);
}

// ---- shake and walls ----

std::string TableFeatureDialog::buttonState() const {
    // Gives an empty string while there is no content pane or no such controller.
    Controller* c = contentPane() ? contentPane()->GetController("button_state") : nullptr;
    return c ? c->selectedPage() : std::string();
}

void TableFeatureDialog::OnEnter() {
    PlayEnterSound();
    Refresh();
    // The tick keeps the countdown moving and lets the button page follow the counts while the
    // dialog is open.
    SPlayer::listener().OnSecondTick(this, [this] { Refresh(); });
    ListenVideoReward([this](ResultCode r) {
        if (r != ResultCode::Ok) {
            TipForRefusal(r);  // the video was watched, the shake is still cooling down
            return false;
        }
        Close();
        return true;
    });
}

void TableFeatureDialog::Refresh() {
    // The subclass supplies the counts, so shake and wall each show their own placement through
    // the same code.
    AdPresenter::ValidAdCountResult r = ValidCount();
    ApplyButtonState(r);
    SetTextVar(names()["m_textRemain"].asObject(), "count", std::to_string(r.remainTotal));
    names()["m_textCooldown"].text(
        Util::FormatSeconds(SDateManager::instance().countdownNewDay(), 3));
}

void TableFeatureDialog::InitTouchListener() {
    AddButtonClick(
        "m_btnYes", [this] { RequestVideo(); }, 1.f);
    AddButtonClick("freeBtn", [this] { OnFree(); });
    AddButtonClick("m_btnCost", [this] { OnCost(); });
}

void TableFeatureDialog::OnFree() {
    if (TakeWithoutVideo(false)) {
        Close();
    } else {
        // Redraws at once after a refusal instead of waiting for the next tick, so the buttons
        // match the current counts.
        Refresh();
    }
}

void TableFeatureDialog::OnCost() {
    if (TakeWithoutVideo(true)) {
        Close();
    } else {
        Refresh();
    }
}

void ShakeDialog::OnInit() {
    SetContentWith("main", "弹窗_Shake", FixMode::Center);
}

AdPresenter::ValidAdCountResult ShakeDialog::ValidCount() const {
    return SPlayer::ad().shakeValidAdCount();
}

void ShakeDialog::PlayEnterSound() {
    SAudioManager::PlayUISound(AudioConfig::bigCoinShake());
}

void WallDialog::OnInit() {
    SetContentWith("main", "弹窗_Wall", FixMode::Center);
}

AdPresenter::ValidAdCountResult WallDialog::ValidCount() const {
    return SPlayer::ad().wallValidAdCount();
}

void WallDialog::PlayEnterSound() {
    SAudioManager::PlayUISound(AudioConfig::wallShow());
}

// ---- coins ----

void ObtainCoinDialog::OnInit() {
    SetContentWith("main", "弹窗_获得币", FixMode::Center);
}

void ObtainCoinDialog::OnEnter() {
    // Emptied first so that the tween started by Refresh(true) fills the bar from zero.
    if (GProgressBar* bar = names()["m_bar"].asProgress()) bar->SetValue(0);
    Refresh(true);
    // Ticks set the bar directly; a one-second tween restarted every second would hardly come to
    // rest.
    SPlayer::listener().OnSecondTick(this, [this] { Refresh(false); });
    ListenVideoReward([this](ResultCode r) {
        if (r != ResultCode::Ok) {
            TipForRefusal(r);
            return false;
        }
        ShowRewardEffect();
        return true;
    });
}

void ObtainCoinDialog::Refresh(bool tween) {
    // Ticks still arrive while the reward effect plays. This keeps the counts, bar and buttons as
    // they were until the dialog closes.
    if (_showingReward) return;
    AdPresenter::ValidAdCountResult r = SPlayer::ad().obtainCoinValidAdCount();
    ApplyButtonState(r);
    if (GTextField* t = names()["m_textRemain"].asTextField()) {
        // Shows uses made, not uses left as the table offers do: useTotal 3 of maxCount 10 gives
        // count 3, sum 10 and a bar at 3 of 10.
        t->SetVar("count", std::to_string(r.useTotal));
        t->SetVar("sum", std::to_string(r.maxCount));
        t->FlushVars();
    }
    if (GProgressBar* bar = names()["m_bar"].asProgress()) {
        bar->SetMax(r.maxCount);
        if (tween)
            bar->TweenValue(r.useTotal, 1.f);
        else
            bar->SetValue(r.useTotal);
    }
    std::string h, m, s;
    Util::FormatSeconds(SDateManager::instance().countdownNewDay(), h, m, s);
    names()["cooldown"]["hour"].text(h);
    names()["cooldown"]["min"].text(m);
    names()["cooldown"]["sec"].text(s);
}

void ObtainCoinDialog::InitTouchListener() {
    AddButtonClick("m_btnYes", [this] {
        // The same conditions as in RequestVideo, repeated so that a press it would ignore is not
        // reported as a click.
        if (!isOpen || _rewardTaken || videoPending()) return;
        GameStatisticsHelper::instance().ClickToBuyCoin(1);
        RequestVideo();
    });
    AddButtonClick("freeBtn", [this] {
        if (TakeWithoutVideo(false)) ShowRewardEffect();
    });
    AddButtonClick("m_btnCost", [this] {
        if (!isOpen || _rewardTaken) return;
        // Checked here too: the press is reported only when the cash is there.
        if (!SPlayer::reward().HasCashCoin(AdPresenter::BUY_CASH_PRICE)) {
            SGameUIManager::ShowTips(ResultCode::NotEnoughCash);
            return;
        }
        GameStatisticsHelper::instance().ClickToBuyCoin(2);
        // Having the cash is not enough for a grant: the accounting can still refuse, for instance
        // during a cooldown, and then no effect plays.
        if (TakeWithoutVideo(true)) ShowRewardEffect();
    });
}

void ObtainCoinDialog::ShowRewardEffect() {
    if (_showingReward) return;
    _showingReward = true;
    DisabledAllTouch(this);
    // Only the content pane fades. The burst is a child of the dialog itself and would vanish too
    // if the whole dialog faded.
    if (GComponent* c = contentPane()) tw::RunTween(c, tw::AlphaTo(0.3f, 0.f));
    if (GObjectPtr burst = UIPackage::CreateObject("main", "弹窗_OPPS奖励")) {
        AddChild(burst);
        burst->SetPivot(0.5f, 0.5f, true);
        burst->SetXY(width() * 0.5f, height() * 0.5f);
        burst->SetTouchable(false);
        if (GComponent* b = burst->asCom())
            if (Transition* t = b->GetTransition("in")) t->Play();
    }
    tw::RunTween(
        this, tw::Callback(1.2f, [this] {
            GComponent* top = SGameUIManager::instance().topLayer();
            glm::vec2 target = OfferEffects::CoinTarget();
            glm::vec2 start{top->width() * 0.5f, top->height() * 0.6f};
            // Coin i starts 0.05 + 0.02 × i seconds from now, so the ten leave between 0.05 s and
            // 0.23 s, with d growing from 0.10 to 0.19.
            for (int i = 0; i < 10; ++i) {
                const float d = 0.1f + 0.01f * static_cast<float>(i);
                // The coins live in the top layer, so they keep flying after we close.
                tw::RunTween(
                    top, tw::Callback(0.05f + 0.02f * static_cast<float>(i), [start, target, d] {
                        OfferEffects::FlyShowerCoin(start, target, d);
                    }));
            }
            // Runs before the first coin starts, which is why the coin callbacks capture plain
            // values and not this dialog.
            Close();
        }));
}
