/*
 * Takes a lucky package from its appearance to its prize. A per-second tick runs down a saved
 * cooldown and, when conditions allow, asks the UI hook to show a package. OpenOffer then fixes
 * the prize id on show, and either ClaimFree or a rewarded video pays it through the presenter's
 * data manager. Two flags guard the payment: one for an open offer and one for a requested video,
 * so OpenOffer has to come before either way of claiming.
 */
#include <spdlog/spdlog.h>

#include "core/SPlayer.h"
#include "real/RealMgr.h"
#include "real/RealSdkHelper.h"
#include "real/RealUtil.h"
#include "sdk/GameStatisticsHelper.h"

namespace {
[[maybe_unused]] constexpr const char* TAG = LuckyPackageMgr::TAG;
}

void LuckyPackageMgr::Init(RealMgr* mgr, SDataOption<RealData>* dataOption) {
    RealModuleMgr::Init(mgr, dataOption);
    // Registered under this, the same key the destructor passes to Remove. The lambda captures
    // this too, so the registration must not outlive the object.
    SPlayer::ad().listener.OnVideoAdReward(this, [this](const AdPointId& p) { OnVideoReward(p); });
}

LuckyPackageMgr::~LuckyPackageMgr() {
    if (_presenter && SPlayer::hasInstance()) SPlayer::ad().listener.Remove(this);
}

void LuckyPackageMgr::OnSecondTick() {
    if (_saveData->fun_switch != 1 || !_saveData->isInActivity) return;
    // Counts ticks, not clock time: 2 becomes 1, then 0, and stays there. While the activity is
    // off the early return freezes it.
    if (_saveData->luckyPackageCd > 0) {
        _saveData->luckyPackageCd -= 1;
        SetDirty();
        RealUtil::Log(TAG, "CD = " + std::to_string(_saveData->luckyPackageCd));
    }
    CheckCreateLuckyPackage();
}

void LuckyPackageMgr::CheckCreateLuckyPackage() {
    if (!_enterMainScene || !_saveData->isInActivity || !AllowShowLuckyPackage()) return;
    const RealUiHooks& ui = _presenter->uiHooks();
    if (!ui.showLuckyPackage) return;  // nothing can show it (headless tools, tests)
    // An open dialog only postpones the package, because the next tick tries again. A missing hook
    // counts as no dialog.
    if (ui.hasAnyDialog && ui.hasAnyDialog()) return;
    if (_packageOnScreen) return;
    // Set before the hook is called, so a nested check cannot show a second package.
    _packageOnScreen = true;
    ui.showLuckyPackage();
    OnLuckyPackageAppear();
    RealStatisHelper::instance().OnLuckyPackageShow();
}

void LuckyPackageMgr::OnLuckyPackageAppear() {
    RealUtil::Log(TAG, "On LuckyPackage Appear");
    SetLuckyPackageCd();
}

void LuckyPackageMgr::OnLuckyPackageDestroy() {
    if (!_packageOnScreen) return;
    RealUtil::Log(TAG, "On LuckyPackage Destroy");
    _packageOnScreen = false;
    // Restarts the cooldown begun at appearance, so the full wait runs from the package's
    // disappearance.
    SetLuckyPackageCd();
}

void LuckyPackageMgr::SetLuckyPackageCd() {
    _saveData->luckyPackageCd = LuckyPackage_CD;
    SetDirty();
}

int32_t LuckyPackageMgr::GetLuckyPackageRandomPrizeId() const {
    const int32_t c = _saveData->luckyPackageRewardCount;
    RealUtil::Log(TAG, "Reward Count = " + std::to_string(c));
    const RealDataMgr& data = _presenter->DataMgr;
    if (c <= 1) {
        RealUtil::Log(TAG, "Reward Count [0,2), Random Prize Type == High");
        return data.GetRandomPrizeId(true, false, false);
    }
    if (c <= 4) {
        RealUtil::Log(TAG, "Reward Count [2,5), Random Prize Type == Random ExceptDice");
        return data.GetRandomPrizeId(false, false, true);
    }
    RealUtil::Log(TAG, "Reward Count [2,+∞), Random Prize Type == Random");
    // From the fifth claim on, the random marker itself is returned and Claim draws the real prize
    // later.
    return RealMgr::PrizeId_Random;
}

void LuckyPackageMgr::AddClaimCount() {
    _saveData->luckyPackageRewardCount += 1;
    SetDirty();
}

int32_t LuckyPackageMgr::OpenOffer() {
    _offerPrizeId = GetLuckyPackageRandomPrizeId();
    _offerOpen = true;
    // Drops a video request left from an earlier offer.
    _videoPending = false;
    return _offerPrizeId;
}

bool LuckyPackageMgr::ClaimFree() {
    if (!_offerOpen || !AllowFreeClaim()) return false;
    Claim(3);
    return true;
}

bool LuckyPackageMgr::RequestVideo() {
    if (!_offerOpen) return false;
    _videoPending = true;
    RealSdkHelper::Load2ShowRewardAd(RealSdkHelper::VIDEO_REAL_PACKAGE);
    return true;
}

void LuckyPackageMgr::OnVideoReward(const AdPointId& point) {
    // Compares addresses, so only the shared ad point object itself matches, not an equal copy.
    if (&point != &RealSdkHelper::VIDEO_REAL_PACKAGE) return;
    if (!_offerOpen || !_videoPending) {
        spdlog::warn("{}: a package video reward arrived with no package asked for", TAG);
        return;
    }
    Claim(2);
}

PrizeRewardBean LuckyPackageMgr::Claim(int32_t closeType) {
    RealDataMgr& data = _presenter->DataMgr;
    // The prize the dialog shows; a shown "random" is drawn now.
    int32_t prize = _offerPrizeId;
    if (RealMgr::IsRandomPrize(prize)) prize = data.GetRandomPrizeId(false, false, false);
    prize = data.ResolvePrizeId(prize, "lucky package");
    // Closed before paying, so a repeated claim finds no open offer.
    _offerOpen = false;
    _videoPending = false;
    PrizeRewardBean bean{prize, data.RewardPrizeChip(prize)};
    AddClaimCount();
    _presenter->PushEvent(RealEventType::OnLuckyPackageReward, {bean, closeType});
    return bean;
}
