// The ad side of the SDK front: preloading, rewarded videos and the interstitial rules.
#include <fmt/format.h>

#include "core/SPlayer.h"
#include "core/Util.h"
#include "rules/AdPresenter.h"
#include "rules/GamePresenter.h"
#include "sdk/GameTagHelper.h"

namespace {
// The placement's event tag travels as the first event parameter; no other bean field is set here.
SdkStaticsBean BeanFor(const AdPointId& pointId) {
    return SdkStaticsBean::Builder().SetEbk1(std::string(pointId.eventTag())).Build();
}
}  // namespace

bool GameTagHelper::IsInNewPlayerTime() const {
    // Without a player root this answers false, so the player counts as past the new-player time.
    return SPlayer::hasInstance() && SPlayer::game().isInNewPlayerTime();
}

void GameTagHelper::LoadAd(const AdPointId& pointId) {
    if (_sdk) _sdk->LoadAd(pointId.position());
}

bool GameTagHelper::ShowOpenAd(const AdPointId& pointId) {
    if (!_sdk) return false;
    SdkStaticsBean bean = BeanFor(pointId);
    // The bean lives on this stack frame, so its pointer is valid only until the call returns.
    return _sdk->ShowOpenAd(pointId.position(), &bean, nullptr);
}

void GameTagHelper::LoadVideo(const AdPointId* pointId) {
    if (!pointId) {
        // No placement means the default video position, VIDEO_POSITION.
        LoadVideo();
        return;
    }
    LoadVideo(pointId->position());
}

void GameTagHelper::LoadFullAd(const AdPointId& pointId) {
    if (IsInNewPlayerTime()) {
        Util::LogDebug(AD_TAG, "LoadFullAd InNewPlayerTime PASS :" + pointId.ToString());
        return;
    }
    // The placement serves only the log line above; the preload itself is for FULL_POSITION.
    LoadFullAd();
}

void GameTagHelper::AdPageShow(const AdPointId* pointId) {
    if (!pointId || !_sdk) return;
    SdkStaticsBean bean = BeanFor(*pointId);
    _sdk->AdPageShow(pointId->position(), &bean);
}

void GameTagHelper::AdPageClick(const AdPointId* pointId) {
    if (!pointId || !_sdk) return;
    SdkStaticsBean bean = BeanFor(*pointId);
    _sdk->AdPageClick(pointId->position(), &bean);
}

void GameTagHelper::ClickVideoButton(const AdPointId& pointId) {
    if (!_sdk) return;
    SdkStaticsBean bean = BeanFor(pointId);
    // Placements are constants with static lifetime, so the callback may hold on to one.
    const AdPointId* point = &pointId;
    // The callback looks the helper up through instance() instead of capturing this, so a video
    // that ends after a reset does not touch a destroyed object.
    _sdk->Load2ShowRewardAd(pointId.position(), &bean,
                            [point] { GameTagHelper::instance().OnSDKVideoAdFinish(*point); });
}

void GameTagHelper::OnSDKVideoAdFinish(const AdPointId& pointId) {
    // A video can finish when there is no player root to take the reward; the result is then
    // dropped, because SPlayer::ad() needs one.
    if (!_isInit || !SPlayer::hasInstance()) {
        Util::LogDebug(TAG, " has no init");
        return;
    }
    SPlayer::ad().OnVideoAdFinish(pointId);
}

// Does not check the new-player time itself; the Close methods do that before they get here. False
// covers both a missing bridge and an ad the bridge did not show.
bool GameTagHelper::ShowFullAd(const AdPointId& pointId) {
    if (!_sdk) return false;
    SdkStaticsBean bean = BeanFor(pointId);
    const bool shown = _sdk->Load2ShowAd(pointId.position(), &bean, nullptr);
    if (shown && Util::IsLog)
        Util::WriteDebug(fmt::format("{}->ShowFullAd: {}, isInNewPlayerTime:{}", AD_TAG,
                                     pointId.ToString(), IsInNewPlayerTime()));
    return shown;
}

bool GameTagHelper::CloseSlotReward() {
    // Returns before any filter is asked, so dialogs closed in the new-player time do not count as
    // chances.
    if (IsInNewPlayerTime()) {
        Util::LogDebug(AD_TAG, "CloseSlotReward:  InNewPlayerTime PASS ");
        return false;
    }
    const GameSdkData& d = SPlayer::gameSdkData();
    SdkCountIntervalFilter count =
        GetADCountFilter(FullIntervalFilterKey::INF_SLOT_REWARD, d.fullISlot);
    SdkTimeIntervalFilter time =
        GetADTimeFilter(FullIntervalFilterKey::INF_SLOT_REWARD, d.fullISecondSlot);
    if (Util::IsLog)
        Util::WriteDebug(
            fmt::format("{}->CloseSlotReward: intervalCountShow={} intervalTimeShow={}", AD_TAG,
                        count.GetHadShowCount(), time.GetHadShowCount()));
    // The count filter counts every chance; the time filter is asked only when it says no.
    const bool want = count.NeedShow() || time.NeedShow();
    // Both filters are told about the ad, whichever of them asked for it, and only once it was
    // really shown. A failed attempt marks neither.
    if (want && ShowFullAd(AdPointId::FULL_SLOT_REWARD)) {
        count.OnShow();
        time.OnShow();
        return true;
    }
    return false;
}

// The first chance under each passKey goes without an ad and is remembered through AdPresenter;
// later ones follow the count filter. With a stored count of 0, the first close stores 1 and
// returns false, and the second close is the first that reaches the filter. Closes during the
// new-player time leave before this, so they do not use up the free pass.
bool GameTagHelper::CloseWithFirstPass(const char* logName, const char* passKey,
                                       FullIntervalFilterKey key, int32_t interval,
                                       const AdPointId& pointId) {
    if (IsInNewPlayerTime()) {
        Util::LogDebug(AD_TAG, fmt::format("{}: InNewPlayerTime PASS ", logName));
        return false;
    }
    AdPresenter& ad = SPlayer::ad();
    if (ad.GetUseFreeCount(passKey) <= 0) {
        Util::LogDebug(AD_TAG, fmt::format("{}: FullAD First PASS {}", logName, passKey));
        ad.AddUseFreeCount(passKey, 1);
        return false;
    }
    SdkCountIntervalFilter count = GetADCountFilter(key, interval);
    if (Util::IsLog)
        Util::WriteDebug(
            fmt::format("{}->{}: intervalCountShow={}", AD_TAG, logName, count.GetHadShowCount()));
    // NeedShow comes first, so no ad is requested while the interval is still running, and OnShow
    // follows only an ad that was shown.
    if (count.NeedShow() && ShowFullAd(pointId)) {
        count.OnShow();
        return true;
    }
    return false;
}

bool GameTagHelper::CloseSlotAgainReward() {
    // Each dialog has its own pass key, filter key and interval, so its free pass and its count
    // run independently of the other two. Changing the pass key text would grant a new free pass.
    return CloseWithFirstPass("CloseSlotAgainReward", "FullAD_CloseSlotAgainReward",
                              FullIntervalFilterKey::INF_SLOT_AGAIN,
                              SPlayer::gameSdkData().fullISlotAgain, AdPointId::FULL_SLOT_AGAIN);
}

bool GameTagHelper::CloseMysteryReward() {
    return CloseWithFirstPass("CloseMysteryReward", "FullAD_CloseMysteryReward",
                              FullIntervalFilterKey::INF_MYSTERY_OPEN,
                              SPlayer::gameSdkData().fullIMystery, AdPointId::FULL_MYSTERY_OPEN);
}

bool GameTagHelper::CloseCrazyReward() {
    return CloseWithFirstPass("CloseCrazyReward", "FullAD_CloseCrazyReward",
                              FullIntervalFilterKey::INF_FEVER_REWARD,
                              SPlayer::gameSdkData().fullIFever, AdPointId::FULL_CRAZY_REWARD);
}
